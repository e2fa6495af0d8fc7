// Writes the plug-in's audio output through libsndfile, in a format chosen
// by the file name's extension.
#pragma once

#include <string>

typedef struct sf_private_tag SNDFILE;

class QzAudioWriter
{
public:
    QzAudioWriter() = default;
    ~QzAudioWriter();
    QzAudioWriter(const QzAudioWriter&) = delete;
    QzAudioWriter& operator=(const QzAudioWriter&) = delete;

    // Checks that the file name's extension names a format this writer makes
    // (.wav, .aif/.aiff, .flac, .ogg/.oga, .caf).
    static bool formatForName(const std::string& name, int& format, std::string& error);

    // Creates path (which may be a temporary name) in the given format.
    bool open(const std::string& path, int format, int channels, int sampleRate,
              std::string& error);
    // Writes interleaved frames. Returns false with a reason on failure.
    bool write(const float* buffer, long frameCount, std::string& error);
    // Flushes and closes; false if the file could not be completed.
    bool close(std::string& error);

private:
    SNDFILE* file = nullptr;
};
