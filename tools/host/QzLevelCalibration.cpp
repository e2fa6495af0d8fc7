/*
 * Reduces a recording to one peak per window of 50 ms and derives its level and gain from those
 * peaks. add may be called with pieces of any length, because the open window carries over to the
 * next call; the measures work on a copy that includes the open window, so they can be asked
 * between calls without disturbing it.
 */
#include "QzLevelCalibration.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{

constexpr double cWindowSeconds = 0.05;
constexpr double cPercentile = 0.95;
// A hit is the loudest window among this many on either side: a drum's
// decay that spans a few windows counts once.
constexpr std::size_t cHitNeighbours = 2;

} // namespace

// At 44100 Hz this is 2205 frames. The minimum of 1 keeps a very low rate from giving a length of
// 0, which the frame counter would never meet.
QzLevelCalibration::QzLevelCalibration(float sampleRateHz)
    : windowFrames(std::max(1L, std::lround(sampleRateHz * cWindowSeconds)))
{
}

void QzLevelCalibration::add(const float* left, const float* right, long frames)
{
    for (long f = 0; f < frames; ++f)
    {
        // The plug-in's own mix of two inputs, in the same float arithmetic.
        const float x = right == nullptr || right == left ? left[f] : (left[f] + right[f]) * 0.5f;
        // A sample that is no number or infinite (a damaged file) is no
        // level: it counts as silence.
        if (std::isfinite(x))
            windowPeak = std::max(windowPeak, std::fabs(x));
        if (++inWindow == windowFrames)
            closeWindow();
    }
}

void QzLevelCalibration::closeWindow()
{
    peaks.push_back(windowPeak);
    windowPeak = 0.0f;
    inWindow = 0;
}

// With the Windows measure this is false even for a recording with a little sound: if 2 of 50
// windows are not silent, the percentile still falls on a silent one.
bool QzLevelCalibration::heardSound(QzLevelMeasure measure) const
{
    return getLevelDb(measure) > -HUGE_VAL;
}

std::vector<float> QzLevelCalibration::allPeaks() const
{
    std::vector<float> all(peaks);
    if (inWindow > 0)
        all.push_back(windowPeak);
    return all;
}

float QzLevelCalibration::windowsPeak(std::vector<float> all) const
{
    // Needs at least one window, which getLevelDb checks first. 50 windows give index 47, the
    // third loudest. The list is taken by value because nth_element reorders it.
    const std::size_t rank =
        std::min(all.size() - 1, static_cast<std::size_t>(cPercentile * all.size()));
    std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(rank), all.end());
    return all[rank];
}

float QzLevelCalibration::hitsPeak(const std::vector<float>& all) const
{
    std::vector<float> hits;
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        bool loudest = all[i] > 0.0f;
        // Strict towards the past and not towards the future, so equal neighbours count once: in
        // 0.2, 0.5, 0.5, 0.1 only the first 0.5 is a hit. Neighbours beyond either end do not
        // stand in the way.
        for (std::size_t d = 1; loudest && d <= cHitNeighbours; ++d)
            loudest =
                (i < d || all[i] > all[i - d]) && (i + d >= all.size() || all[i] >= all[i + d]);
        if (loudest)
            hits.push_back(all[i]);
    }
    if (hits.empty())
        return 0.0f;
    const double seconds = static_cast<double>(peaks.size() * windowFrames + inWindow) /
                           static_cast<double>(windowFrames) * cWindowSeconds;
    // 80 s ask for 10 hits, and 10 s for 1, raised to 3. The level is the quietest of the hits
    // taken; with fewer hits than wanted, it is the quietest of them all.
    const std::size_t wanted = std::max<std::size_t>(
        cMinLoudHits, static_cast<std::size_t>(std::lround(seconds / cSecondsPerLoudHit)));
    const std::size_t rank = std::min(hits.size(), wanted) - 1;
    std::nth_element(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(rank), hits.end(),
                     std::greater<float>());
    return hits[rank];
}

double QzLevelCalibration::getLevelDb(QzLevelMeasure measure) const
{
    const std::vector<float> all = allPeaks();
    if (all.empty())
        return -HUGE_VAL;
    const float peak = measure == QzLevelMeasure::Hits ? hitsPeak(all) : windowsPeak(all);
    return peak > 0.0f ? 20.0 * std::log10(static_cast<double>(peak)) : -HUGE_VAL;
}

double QzLevelCalibration::gainDbFor(double referenceDb, QzLevelMeasure measure) const
{
    const double level = getLevelDb(measure);
    if (!(level > -HUGE_VAL))
        return 0.0;
    // For a reference of -6 dB, a level of -20 gives +14 dB, while -60 would need 54 and gets 48.
    return std::clamp(referenceDb - level, -cMaxGainDb, cMaxGainDb);
}

float qzGainFactor(double db)
{
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

const char* qzLevelMeasureName(QzLevelMeasure measure)
{
    return measure == QzLevelMeasure::Hits ? "hits" : "windows";
}

bool qzLevelMeasureForName(const std::string& name, QzLevelMeasure& measure)
{
    // The match is exact, case included; measure keeps its value when no name fits.
    for (const QzLevelMeasure m : {QzLevelMeasure::Windows, QzLevelMeasure::Hits})
        if (name == qzLevelMeasureName(m))
        {
            measure = m;
            return true;
        }
    return false;
}
