// Reads any audio file libsndfile knows (WAV, AIFF, FLAC, Ogg and more) in
// blocks, so memory does not grow with the file's length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
    // The frames the file holds; may be unknown (negative) for streams.
    std::int64_t getFrames() const { return frames; }
    // A WAV or AIFF file whose data ends before its header says is read as
    // far as it goes: then one line saying both lengths, else empty.
    std::string truncationWarning() const;
    // Once read to its end: a file (a FLAC file cut short) that ended before
    // the frames its header gave gives one line saying both lengths, else
    // empty.
    std::string shortEndWarning() const;

    // Reads up to maxFrames interleaved frames into buffer (maxFrames times
    // the channel count floats). Returns the frames read, 0 at the end, or -1
    // on a read error with the reason in error (also when the file shrank
    // while it was read).
    long read(float* buffer, long maxFrames, std::string& error);

    // For reading the input twice: a file starts again from its first frame;
    // a stream that cannot seek (a pipe) is remembered as it is read, up to
    // maxFrames, and played again from memory. Call before the first read.
    void prepareRewind(std::int64_t maxFrames);
    // Starts reading again from the first frame. False with a one-line
    // reason when the stream could not seek and was longer than the frames
    // remembered, or seeking failed.
    bool rewind(std::string& error);

private:
    void close();
    void findHeaderFrames(int format);

    SNDFILE* file = nullptr;
    int descriptor = -1;
    bool ownDescriptor = false; // closed with the file (not standard input)
    std::string path;
    // The file's size when opened (-1 for a stream), the frames its header
    // gives when more than it holds (else -1).
    std::int64_t openedBytes = -1;
    std::int64_t headerFrames = -1;
    // Frames read since the start, and the frames read when the end came
    // (-1 before it came).
    std::int64_t framesRead = 0;
    std::int64_t framesAtEnd = -1;
    bool exactLength = false;
    int channels = 0;
    int sampleRate = 0;
    std::int64_t frames = 0;
    bool seekable = false;
    // A stream that cannot seek, remembered for rewind.
    bool remembering = false;
    bool overflowed = false;
    std::int64_t maxRemembered = 0;
    std::vector<float> remembered;
    // Reading again from memory: the next frame to give.
    bool replaying = false;
    std::size_t replayed = 0;
};
