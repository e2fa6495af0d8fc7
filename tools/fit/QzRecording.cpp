#include "QzRecording.h"

#include "QzAudioReader.h"
#include "QzLevelCalibration.h"
#include "QzToolError.h"

namespace
{
constexpr long cReadFrames = 4096;
} // namespace

QzRecording readRecording(const QzFitRecording& files, const QzFitOptions& options,
                          const QzLevelTarget& target)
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
    // At the reference level, as the converter has the program hear it.
    if (options.levelCalibration)
    {
        QzLevelCalibration meter(recording.sampleRate);
        meter.add(recording.left.data(), recording.right.data(),
                  static_cast<long>(recording.left.size()));
        const double gainDb = meter.gainDbFor(target.db, target.measure);
        if (meter.heardSound(QzLevelMeasure::Hits))
            recording.loudHitsDb = meter.getLevelDb(QzLevelMeasure::Hits) + gainDb;
        const float gain = qzGainFactor(gainDb);
        for (std::vector<float>* channel : {&recording.left, &recording.right})
            for (float& x : *channel)
                x *= gain;
    }
    if (options.attack)
    {
        const std::int64_t frames = static_cast<std::int64_t>(recording.left.size());
        // The window is given per note: the scan time varies in the search.
        recording.attacks = std::make_shared<QzOnsetRefiner>(recording.sampleRate, 0, frames + 1);
        recording.attacks->add(recording.left.data(), recording.right.data(),
                               static_cast<long>(frames));
    }
    return recording;
}

const std::vector<QzTruthHit>& hitsOf(const QzRecording& recording, int note)
{
    static const std::vector<QzTruthHit> cNone;
    const auto found = recording.truth.notes.find(note);
    return found == recording.truth.notes.end() ? cNone : found->second;
}
