#include "QzRecording.h"

#include "QzAudioReader.h"
#include "QzToolError.h"

namespace
{
constexpr long cReadFrames = 4096;
} // namespace

QzRecording readRecording(const QzFitRecording& files, const QzFitOptions& options)
{
    QzRecording recording;
    recording.audioPath = files.audioPath;
    std::string error;
    if (!readGroundTruth(files.truthPath, options.aliases, recording.truth, error))
        throw QzToolError(error);
    if (options.minimumVelocity > 0)
    {
        if (!recording.truth.hasVelocity)
            throw QzToolError("--min-velocity: ground truth '" + files.truthPath +
                              "' gives no velocities");
        recording.truth.setMinimumVelocity(options.minimumVelocity);
    }
    QzAudioReader reader;
    if (!reader.open(files.audioPath, error))
        throw QzToolError(error);
    recording.sampleRate = static_cast<float>(reader.getSampleRate());
    const int channels = reader.getChannels();
    std::vector<float> block(static_cast<std::size_t>(cReadFrames) * channels);
    for (;;)
    {
        const long frames = reader.read(block.data(), cReadFrames, error);
        if (frames < 0)
            throw QzToolError("'" + files.audioPath + "': " + error);
        if (frames == 0)
            break;
        for (long f = 0; f < frames; ++f)
        {
            const float* frame = &block[static_cast<std::size_t>(f) * channels];
            recording.left.push_back(frame[0]);
            recording.right.push_back(channels > 1 ? frame[1] : frame[0]);
        }
    }
    if (recording.left.empty())
        throw QzToolError("audio file '" + files.audioPath + "' is empty: it holds no samples");
    return recording;
}

const std::vector<QzTruthHit>& hitsOf(const QzRecording& recording, int note)
{
    static const std::vector<QzTruthHit> cNone;
    const auto found = recording.truth.notes.find(note);
    return found == recording.truth.notes.end() ? cNone : found->second;
}
