// Reads any audio file libsndfile knows (WAV, AIFF, FLAC, Ogg and more) in
// blocks, so memory does not grow with the file's length.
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
