#include "QzAudioReader.h"

#include "QzSoundFileMessage.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QzAudioReader::~QzAudioReader()
{
    close();
}

bool QzAudioReader::open(const std::string& path, std::string& error)
{
    // "-" is standard input. A file is opened here and handed to libsndfile
    // by its descriptor: so a path works as long as the system takes it
    // (libsndfile refuses long names), and the file's size can be watched.
    struct stat status;
    const bool standardInput = path == "-";
    const int fd = standardInput ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || fstat(fd, &status) != 0)
    {
        error = "cannot read audio file '" + path + "': " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    if (S_ISDIR(status.st_mode))
    {
        error = "cannot read audio file '" + path + "': it is a directory";
        ::close(fd);
        return false;
    }
    if (S_ISREG(status.st_mode) && status.st_size == 0)
    {
        error = standardInput ? "standard input is empty (0 bytes)"
                              : "audio file '" + path + "' is empty (0 bytes)";
        if (!standardInput)
            ::close(fd);
        return false;
    }
    SF_INFO info = {};
    // The descriptor stays this reader's to close: libsndfile closes one it
    // was given to close also when it fails to open it, and a second close
    // here would close whatever another thread has opened under the number
    // since (several files are converted at once).
    file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (file == nullptr)
    {
        const std::string reason = soundFileReason(nullptr);
        // libsndfile seeks in a FLAC stream to open it, which a pipe cannot
        // do; it then reports a lost sync.
        std::string lower = reason;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!S_ISREG(status.st_mode) && lower.find("flac") != std::string::npos)
            error = "cannot read audio file '" + path +
                    "': FLAC cannot be read from a pipe (libsndfile must seek in it): give "
                    "the file's own name, or send WAV";
        else
            error = "cannot read audio file '" + path + "': " + reason;
        if (!standardInput)
            ::close(fd);
        return false;
    }
    descriptor = fd;
    ownDescriptor = !standardInput;
    openedBytes = S_ISREG(status.st_mode) ? static_cast<std::int64_t>(status.st_size) : -1;
    if (info.channels < 1 || info.samplerate < 1)
    {
        error = "audio file '" + path + "' has no channels or no sample rate";
        close();
        return false;
    }
    if (info.frames == 0)
    {
        error = "audio file '" + path + "' is empty: it holds no samples";
        close();
        return false;
    }
    channels = info.channels;
    sampleRate = info.samplerate;
    frames = info.frames == SF_COUNT_MAX ? -1 : static_cast<std::int64_t>(info.frames);
    seekable = info.seekable != 0;
    this->path = path;
    findHeaderFrames(info.format);
    return true;
}

void QzAudioReader::close()
{
    if (file != nullptr)
        sf_close(file);
    file = nullptr;
    if (ownDescriptor)
        ::close(descriptor);
    ownDescriptor = false;
    descriptor = -1;
}

void QzAudioReader::findHeaderFrames(int format)
{
    // libsndfile reads a WAV or AIFF file whose data ends before its header
    // says as far as it goes, and logs the chunk's length as "data : N
    // (should be M)" (" SSND" in AIFF), M the bytes that are there.
    headerFrames = -1;
    const int major = format & SF_FORMAT_TYPEMASK;
    // Formats whose header gives the length exactly (others', such as an
    // MP3's, may be an estimate).
    exactLength = major == SF_FORMAT_FLAC || major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX ||
                  major == SF_FORMAT_AIFF || major == SF_FORMAT_RF64 || major == SF_FORMAT_W64;
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX && major != SF_FORMAT_AIFF &&
        major != SF_FORMAT_RF64 && major != SF_FORMAT_W64)
        return;
    std::vector<char> log(16384);
    sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
    log.back() = '\0';
    const std::string text(log.data());
    for (const char* chunk : {"\ndata : ", "\n SSND : ", "\nSSND : "})
    {
        const std::string::size_type at = text.find(chunk);
        if (at == std::string::npos)
            continue;
        long long stated = 0, present = 0;
        if (std::sscanf(text.c_str() + at + std::strlen(chunk), "%lld (should be %lld)", &stated,
                        &present) == 2 &&
            present > 0 && stated > present && frames > 0)
        {
            headerFrames = static_cast<std::int64_t>(static_cast<double>(frames) * stated /
                                                     static_cast<double>(present));
            // An AIFF header counts its frames itself.
            const std::string::size_type counted = text.find("\n  Frames      : ");
            long long count = 0;
            if (counted != std::string::npos &&
                std::sscanf(text.c_str() + counted + 17, "%lld", &count) == 1 && count > frames)
                headerFrames = static_cast<std::int64_t>(count);
        }
        return;
    }
}

std::string QzAudioReader::shortEndWarning() const
{
    if (!exactLength || framesAtEnd < 0 || frames <= 0 || framesAtEnd >= frames ||
        headerFrames >= 0)
        return std::string();
    char text[160];
    std::snprintf(text, sizeof(text),
                  "' ended early: its header says %.3f s, it held %.3f s (read as far as it went)",
                  static_cast<double>(frames) / sampleRate,
                  static_cast<double>(framesAtEnd) / sampleRate);
    return "audio file '" + path + text;
}

std::string QzAudioReader::truncationWarning() const
{
    if (headerFrames < 0 || frames <= 0)
        return std::string();
    char text[160];
    std::snprintf(text, sizeof(text),
                  "' is cut short: its header says %.3f s, it holds %.3f s (read as far as it "
                  "goes)",
                  static_cast<double>(headerFrames) / sampleRate,
                  static_cast<double>(frames) / sampleRate);
    return "audio file '" + path + text;
}

long QzAudioReader::read(float* buffer, long maxFrames, std::string& error)
{
    if (file == nullptr || maxFrames <= 0)
        return 0;
    if (replaying)
    {
        const std::size_t values =
            std::min(remembered.size() - replayed, static_cast<std::size_t>(maxFrames) * channels);
        std::copy(remembered.begin() + static_cast<std::ptrdiff_t>(replayed),
                  remembered.begin() + static_cast<std::ptrdiff_t>(replayed + values), buffer);
        replayed += values;
        return static_cast<long>(values / static_cast<std::size_t>(channels));
    }
    const sf_count_t got = sf_readf_float(file, buffer, maxFrames);
    if (got < maxFrames && sf_error(file) != SF_ERR_NO_ERROR)
    {
        error = "read error: " + soundFileReason(file);
        return -1;
    }
    framesRead += got;
    if (got < maxFrames)
        framesAtEnd = framesRead;
    // At the end: a file cut while it was read ends early and without an
    // error from libsndfile; its size tells.
    struct stat status;
    if (got < maxFrames && openedBytes >= 0 && fstat(descriptor, &status) == 0 &&
        static_cast<std::int64_t>(status.st_size) < openedBytes)
    {
        error = "the file shrank while it was read (from " + std::to_string(openedBytes) + " to " +
                std::to_string(status.st_size) + " bytes)";
        return -1;
    }
    if (remembering && !overflowed)
    {
        const std::size_t values = static_cast<std::size_t>(got) * channels;
        if (static_cast<std::int64_t>((remembered.size() + values) / channels) > maxRemembered)
        {
            overflowed = true;
            remembered = std::vector<float>();
        }
        else
            remembered.insert(remembered.end(), buffer, buffer + values);
    }
    return static_cast<long>(got);
}

void QzAudioReader::prepareRewind(std::int64_t maxFrames)
{
    remembering = !seekable;
    maxRemembered = maxFrames;
}

bool QzAudioReader::rewind(std::string& error)
{
    if (file == nullptr)
        return false;
    if (seekable)
    {
        if (sf_seek(file, 0, SEEK_SET) == 0)
        {
            framesRead = 0;
            return true;
        }
        error = "cannot read the audio again from its start: the file is damaged or cut short";
        return false;
    }
    if (!remembering || overflowed)
    {
        error = remembering ? "the audio stream is longer than " +
                                  std::to_string(maxRemembered / sampleRate / 60) +
                                  " minutes, more than is held in memory to read it twice"
                            : "the audio stream cannot be read again from its start";
        return false;
    }
    remembering = false;
    replaying = true;
    replayed = 0;
    return true;
}
