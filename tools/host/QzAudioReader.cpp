#include "QzAudioReader.h"

#include <sndfile.h>

#include <sys/stat.h>

QzAudioReader::~QzAudioReader()
{
    if (file != nullptr)
        sf_close(file);
}

bool QzAudioReader::open(const std::string& path, std::string& error)
{
    struct stat status;
    if (path != "-" && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
    {
        error = "cannot read audio file '" + path + "': it is a directory";
        return false;
    }
    SF_INFO info = {};
    file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
    {
        error = "cannot read audio file '" + path + "': " + sf_strerror(nullptr);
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
    return true;
}

long QzAudioReader::read(float* buffer, long maxFrames, std::string& error)
{
    if (file == nullptr || maxFrames <= 0)
        return 0;
    const sf_count_t got = sf_readf_float(file, buffer, maxFrames);
    if (got < maxFrames && sf_error(file) != SF_ERR_NO_ERROR)
    {
        error = std::string("read error: ") + sf_strerror(file);
        return -1;
    }
    return static_cast<long>(got);
}
