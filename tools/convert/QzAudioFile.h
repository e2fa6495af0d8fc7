// Audio files through libsndfile: a reader that streams any format the
// library knows in blocks, and a writer for the plug-in's output. Neither
// holds more than the caller's block in memory.
#pragma once

#include <cstdint>
#include <string>

typedef struct sf_private_tag SNDFILE;

class QzAudioReader
{
public:
    QzAudioReader() = default;
    ~QzAudioReader();
    QzAudioReader(const QzAudioReader&) = delete;
    QzAudioReader& operator=(const QzAudioReader&) = delete;

    // Opens the file and checks that it holds audio. Returns false with a
    // one-line reason otherwise.
    bool open(const std::string& path, std::string& error);

    int getChannels() const { return channels; }
    int getSampleRate() const { return sampleRate; }
    // As the file's header says; may be unknown (negative) for streams.
    std::int64_t getFrames() const { return frames; }

    // Reads up to maxFrames interleaved frames into buffer (maxFrames times
    // the channel count floats). Returns the frames read, 0 at the end, or -1
    // on a read error with the reason in error.
    long read(float* buffer, long maxFrames, std::string& error);

private:
    SNDFILE* file = nullptr;
    int channels = 0;
    int sampleRate = 0;
    std::int64_t frames = 0;
};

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
