// The level of a drum recording, measured in a first pass over it, and the
// gain that brings it to the reference level the bank's programs were
// fitted at. The plug-in's thresholds are absolute levels, so a recording
// made quieter or louder than the fitting songs loses hits or gains false
// ones; scaled by this gain before the plug-in hears it, a recording gives
// the same notes at any level.
//
// The mono signal (both channels averaged, as the plug-in hears them) is
// cut into windows of 50 ms, and the level is measured on the windows'
// peaks, in one of two ways:
//
// - Windows: the 95th percentile of all the windows' peaks. A few stray
//   peaks (a click, one crash) barely move it, and neither do quiet
//   passages; it suits a mix, where the drums play all the time.
// - Hits: the level the recording's loudest hits reach, one hit for every
//   8 s of recording (at least 3). A hit is a window louder than the two
//   before and not quieter than the two after it. On the stem of a close
//   microphone whose drum plays only a few hits (toms, a crash, a kick in
//   half time) the windows' percentile is the bleed of the other drums
//   between the hits, which would have the stem raised until the bleed
//   triggers; the loudest hits are the drum's own.
//
// Either way, doubling every sample doubles the level, whatever the
// recording, so the gain cancels a level change exactly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class QzLevelMeasure
{
    Windows,
    Hits
};

class QzLevelCalibration
{
public:
    // The level the shipped programs and the fitting tool work at: a
    // program fitted at it hears every recording with its hits there.
    static constexpr double cReferenceLevelDb = -6.0;
    // The gain never lifts or lowers a recording by more than this: a
    // recording of nothing but noise is not raised into a drum track.
    static constexpr double cMaxGainDb = 48.0;
    // The loudest hits the Hits measure takes: one per this much recording.
    static constexpr double cSecondsPerLoudHit = 8.0;
    static constexpr int cMinLoudHits = 3;

    explicit QzLevelCalibration(float sampleRateHz);

    // Adds the next frames of the recording: one channel, or two averaged;
    // right may be left itself or null for a mono recording. Frames that
    // are NaN or infinite count as silence.
    void add(const float* left, const float* right, long frames);

    // Whether the measure heard anything but silence.
    bool heardSound(QzLevelMeasure measure = QzLevelMeasure::Windows) const;

    // The recording's level in dB (of full scale) by the measure; meaningful
    // only when heardSound().
    double getLevelDb(QzLevelMeasure measure = QzLevelMeasure::Windows) const;

    // The gain in dB that brings the recording's level by the measure to
    // referenceDb, within +-cMaxGainDb; 0 for a silent recording.
    double gainDbFor(double referenceDb, QzLevelMeasure measure = QzLevelMeasure::Windows) const;

private:
    void closeWindow();
    // Every window's peak, the last one cut short by the end included: it
    // may hold a hit.
    std::vector<float> allPeaks() const;
    float windowsPeak(std::vector<float> all) const;
    float hitsPeak(const std::vector<float>& all) const;

    long windowFrames;
    long inWindow = 0;
    float windowPeak = 0.0f;
    std::vector<float> peaks;
};

// 10^(db/20) as the float factor the converter scales samples by.
float qzGainFactor(double db);

// "windows" and "hits", as the offsets file and the fitting tool's option
// write them; false for another word.
const char* qzLevelMeasureName(QzLevelMeasure measure);
bool qzLevelMeasureForName(const std::string& name, QzLevelMeasure& measure);
