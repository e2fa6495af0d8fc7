/*
 * Loads one recording for the fit: the true hits first, then the audio in blocks, with QzToolError
 * thrown when a check fails. The order matters, since the audio's length decides which hits are
 * dropped, and the level is measured over the finished channels before the attacks are gathered
 * from the scaled samples. Warnings go to err unless quiet is set, while errors are thrown either
 * way. hitsOf later looks up one note's hits in the result without changing it.
 */
#include "QzRecording.h"

#include "QzAudioReader.h"
#include "QzLevelCalibration.h"
#include "QzToolError.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr long cReadFrames = 4096;

// A sample as the fit hears it: one that is NaN or infinite is silence.
float finite(float sample, std::size_t& nonFinite)
{
    if (std::isfinite(sample))
        return sample;
    // The count lets the caller tell a few bad samples, which earn a warning, from a file made of
    // nothing else, which is refused.
    ++nonFinite;
    return 0.0f;
}

} // namespace

void warnDuplicates(const std::string& path, const QzGroundTruth& truth, bool quiet, std::FILE* err)
{
    if (truth.duplicates > 0 && !quiet)
        std::fprintf(err,
                     "ground truth '%s': %zu hit%s given twice (the same note at the same "
                     "time) left out of the score\n",
                     qzPrintable(path).c_str(), truth.duplicates, truth.duplicates == 1 ? "" : "s");
}

QzRecording readRecording(const QzFitRecording& files, const QzFitOptions& options, std::FILE* err,
                          const QzLevelTarget& target)
{
    QzRecording recording;
    recording.audioPath = files.audioPath;
    std::string error;
    if (!readGroundTruth(files.truthPath, options.aliases, recording.truth, error))
        throw QzToolError(error);
    warnDuplicates(files.truthPath, recording.truth, options.quiet, err);
    if (options.minimumVelocity > 0)
    {
        // A truth without velocities holds 0 for every hit, so a positive minimum would turn all
        // of them optional and leave nothing to find.
        if (!recording.truth.hasVelocity)
            throw QzToolError("--min-velocity: ground truth '" + files.truthPath +
                              "' gives no velocities");
        recording.truth.setMinimumVelocity(options.minimumVelocity);
    }
    QzAudioReader reader;
    if (!reader.open(files.audioPath, error))
        throw QzToolError(error);
    if (!options.quiet && !reader.truncationWarning().empty())
        std::fprintf(err, "warning: %s\n", qzPrintable(reader.truncationWarning()).c_str());
    recording.sampleRate = static_cast<float>(reader.getSampleRate());
    const int channels = reader.getChannels();
    std::size_t nonFinite = 0;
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
            recording.left.push_back(finite(frame[0], nonFinite));
            // Samples are interleaved by frame, and channels past the second are ignored. A mono
            // sample is copied from the cleaned left one, so a NaN in it is counted once, not
            // twice.
            recording.right.push_back(channels > 1 ? finite(frame[1], nonFinite)
                                                   : recording.left.back());
        }
    }
    if (recording.left.empty())
        throw QzToolError("audio file '" + files.audioPath + "' is empty: it holds no samples");
    // Asked only now, since the reader learns how many frames the file held by reading to its end;
    // the truncation warning above is known from opening it.
    if (!options.quiet && !reader.shortEndWarning().empty())
        std::fprintf(err, "warning: %s\n", qzPrintable(reader.shortEndWarning()).c_str());
    // Counts the samples that went through finite(): 1000 mono frames give 1000, 1000 frames of
    // two or more channels give 2000.
    const std::size_t samples = recording.left.size() * (channels > 1 ? 2 : 1);
    if (nonFinite == samples)
        throw QzToolError("audio file '" + files.audioPath +
                          "' holds no numbers: every sample is NaN or infinite");
    if (nonFinite > 0 && !options.quiet)
        std::fprintf(err, "%s: %zu of its %zu samples %s NaN or infinite: taken as silence\n",
                     qzPrintable(files.audioPath).c_str(), nonFinite, samples,
                     nonFinite == 1 ? "is" : "are");
    const double seconds = static_cast<double>(recording.left.size()) / recording.sampleRate;
    const std::size_t late = recording.truth.dropHitsAfter(seconds);
    if (late > 0 && !options.quiet)
        std::fprintf(err,
                     "ground truth '%s': %zu hit%s after the end of '%s' (%.3f s) left out of the "
                     "score\n",
                     qzPrintable(files.truthPath).c_str(), late, late == 1 ? "" : "s",
                     qzPrintable(files.audioPath).c_str(), seconds);
    // readGroundTruth already refuses a file without hits, so this catches one whose hits all lie
    // past the audio's end.
    if (recording.truth.countHits() == 0)
        throw QzToolError("ground truth '" + files.truthPath + "' lists no hits within '" +
                          files.audioPath + "'");
    // At the reference level, as the converter has the program hear it.
    if (options.levelCalibration)
    {
        QzLevelCalibration meter(recording.sampleRate);
        meter.add(recording.left.data(), recording.right.data(),
                  static_cast<long>(recording.left.size()));
        const double gainDb = meter.gainDbFor(target.db, target.measure);
        // A gain in dB adds to a level in dB: loud hits at -20 dB raised by 6 dB reach -14 dB.
        // Without sound loudHitsDb keeps its -HUGE_VAL.
        if (meter.heardSound(QzLevelMeasure::Hits))
            recording.loudHitsDb = meter.getLevelDb(QzLevelMeasure::Hits) + gainDb;
        const float gain = qzGainFactor(gainDb);
        for (std::vector<float>* channel : {&recording.left, &recording.right})
            for (float& x : *channel)
                x *= gain;
    }
    // A program that sends its notes on the attacks itself needs no search.
    if (options.attack && !(options.attackWindow > 0.0))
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
    // A shared empty list, so that a reference can be returned for a note without hits; a found
    // list lives only as long as the recording.
    static const std::vector<QzTruthHit> cNone;
    const auto found = recording.truth.notes.find(note);
    return found == recording.truth.notes.end() ? cNone : found->second;
}
