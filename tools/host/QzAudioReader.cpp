#include "QzAudioReader.h"

#include "QzSoundFileMessage.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

QzAudioReader::~QzAudioReader()
{
    if (file != nullptr)
        sf_close(file);
}

bool QzAudioReader::open(const std::string& path, std::string& error)
{
    // "-" is standard input to libsndfile.
    struct stat status;
    if (path != "-")
    {
        if (stat(path.c_str(), &status) != 0)
        {
            error = "cannot read audio file '" + path + "': " + std::strerror(errno);
            return false;
        }
        if (S_ISDIR(status.st_mode))
        {
            error = "cannot read audio file '" + path + "': it is a directory";
            return false;
        }
        if (S_ISREG(status.st_mode) && status.st_size == 0)
        {
            error = "audio file '" + path + "' is empty (0 bytes)";
            return false;
        }
    }
    SF_INFO info = {};
    file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
    {
        error = "cannot read audio file '" + path + "': " + soundFileReason(nullptr);
        return false;
    }
    if (info.channels < 1 || info.samplerate < 1)
    {
        error = "audio file '" + path + "' has no channels or no sample rate";
        sf_close(file);
        file = nullptr;
        return false;
    }
    if (info.frames == 0)
    {
        error = "audio file '" + path + "' is empty: it holds no samples";
        sf_close(file);
        file = nullptr;
        return false;
    }
    channels = info.channels;
    sampleRate = info.samplerate;
    frames = info.frames == SF_COUNT_MAX ? -1 : static_cast<std::int64_t>(info.frames);
    seekable = info.seekable != 0;
    return true;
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
            return true;
        error = "cannot read the audio again from its start: " + soundFileReason(file);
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
