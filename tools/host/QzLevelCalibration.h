// The level of a drum recording, measured in a first pass over it, and the
// gain that brings it to the reference level the bank's programs were
// fitted at. The plug-in's thresholds are absolute levels, so a recording
// made quieter or louder than the fitting songs loses hits or gains false
// ones; scaled by this gain before the plug-in hears it, a recording gives
// the same notes at any level.
//
// The level is that of the hits: the mono signal (both channels averaged,
// as the plug-in hears them) is cut into windows of 50 ms, and the level is
// the 95th percentile of the windows' peaks, in dB. Doubling every sample
// doubles it, whatever the recording, so the gain cancels a level change
// exactly; a few stray peaks (a click, one crash) barely move it, and
// neither do quiet passages.
#pragma once

#include <cstdint>
#include <vector>

class QzLevelCalibration
{
public:
    // The level the shipped programs and the fitting tool work at: a
    // program fitted at it hears every recording with its hits there.
    static constexpr double cReferenceLevelDb = -6.0;
    // The gain never lifts or lowers a recording by more than this: a
    // recording of nothing but noise is not raised into a drum track.
    static constexpr double cMaxGainDb = 48.0;

    explicit QzLevelCalibration(float sampleRateHz);

    // Adds the next frames of the recording: one channel, or two averaged;
    // right may be left itself or null for a mono recording. Frames that
    // are NaN or infinite count as silence.
    void add(const float* left, const float* right, long frames);

    // Whether anything but silence was heard.
    bool heardSound() const;

    // The recording's level in dB (of full scale); meaningful only when
    // heardSound().
    double getLevelDb() const;

    // The gain in dB that brings the recording's level to referenceDb,
    // within +-cMaxGainDb; 0 for a silent recording.
    double gainDbFor(double referenceDb) const;

private:
    void closeWindow();

    long windowFrames;
    long inWindow = 0;
    float windowPeak = 0.0f;
    std::vector<float> peaks;
};

// 10^(db/20) as the float factor the converter scales samples by.
float qzGainFactor(double db);
