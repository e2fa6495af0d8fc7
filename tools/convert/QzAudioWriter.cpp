/*
 * Turns interleaved float blocks into an audio file through libsndfile. formatForName picks a
 * format code from the extension, open creates the file with that code, write appends blocks and
 * close completes it. The open handle is the one state they share: null before open and after
 * close, which is what the methods test.
 */
#include "QzAudioWriter.h"

#include "QzSoundFileMessage.h"

#include <sndfile.h>

#include <cctype>

QzAudioWriter::~QzAudioWriter()
{
    // Reached with an open handle when close was not called; the result of closing is dropped
    // here.
    if (file != nullptr)
        sf_close(file);
}

bool QzAudioWriter::formatForName(const std::string& name, int& format, std::string& error)
{
    const std::string::size_type dot = name.find_last_of('.');
    // A dot before the last slash belongs to a folder: "my.takes/drums" has no extension and is
    // refused.
    const std::string::size_type slash = name.find_last_of('/');
    std::string extension;
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        extension = name.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "wav")
        format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    else if (extension == "aif" || extension == "aiff")
        format = SF_FORMAT_AIFF | SF_FORMAT_FLOAT;
    else if (extension == "flac")
        format = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    else if (extension == "ogg" || extension == "oga")
        format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    else if (extension == "caf")
        format = SF_FORMAT_CAF | SF_FORMAT_FLOAT;
    else
    {
        error = "cannot tell the audio format of '" + name +
                "' from its name: use .wav, .aiff, .flac, .ogg or .caf";
        return false;
    }
    return true;
}

bool QzAudioWriter::open(const std::string& path, int format, int channels, int sampleRate,
                         std::string& error)
{
    SF_INFO info = {};
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = format;
    // libsndfile knows which channel counts and rates a format takes, so an unfit combination
    // fails before a file is created.
    if (!sf_format_check(&info))
    {
        error = "cannot write audio at " + std::to_string(sampleRate) + " Hz in that format";
        return false;
    }
    file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
    {
        error = "cannot write audio: " + soundFileReason(nullptr);
        return false;
    }
    // Float samples beyond full scale stay as they are.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_FALSE);
    return true;
}

bool QzAudioWriter::write(const float* buffer, long frameCount, std::string& error)
{
    if (file == nullptr)
        return false;
    if (frameCount <= 0)
        return true;
    if (sf_writef_float(file, buffer, frameCount) != frameCount)
    {
        error = "cannot write audio: " + soundFileReason(file);
        return false;
    }
    return true;
}

bool QzAudioWriter::close(std::string& error)
{
    if (file == nullptr)
        return true;
    sf_write_sync(file);
    const int result = sf_close(file);
    // Cleared before the result is looked at, so that the destructor cannot close the same handle
    // a second time.
    file = nullptr;
    if (result != 0)
    {
        error = "cannot finish audio file: " + soundFileReasonOf(result);
        return false;
    }
    return true;
}
