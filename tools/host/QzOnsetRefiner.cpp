#include "QzOnsetRefiner.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double cReleaseHalfLifeSeconds = 0.001;
// How far from the floor to the peak the rise must have come.
constexpr float cRiseFraction = 0.1f;
// The peak of a rise may come just after the note when the detector fired
// on its first samples.
constexpr double cLookAheadSeconds = 0.001;

} // namespace

QzOnsetRefiner::QzOnsetRefiner(float sampleRateHz, long windowFrames, std::int64_t historyFrames)
    : window(std::max(0L, windowFrames)),
      lookAhead(std::lround(cLookAheadSeconds * sampleRateHz)),
      releaseCoefficient(static_cast<float>(
          std::pow(2.0, -1.0 / std::max(1.0, cReleaseHalfLifeSeconds * sampleRateHz)))),
      history(static_cast<std::size_t>(
          std::max<std::int64_t>(historyFrames, static_cast<std::int64_t>(window) + 1)))
{
}

void QzOnsetRefiner::add(const float* left, const float* right, long frames)
{
    for (long f = 0; f < frames; ++f)
    {
        const float x = right == nullptr || right == left ? left[f] : (left[f] + right[f]) * 0.5f;
        const float transient = std::fabs(x - previous);
        previous = x;
        envelope = transient >= envelope ? transient : transient + (envelope - transient) *
                                                                       releaseCoefficient;
        if (envelope < 1e-20f)
            envelope = 0.0f;
        history[static_cast<std::size_t>(added % static_cast<std::int64_t>(history.size()))] =
            envelope;
        ++added;
    }
}

std::int64_t QzOnsetRefiner::attackOf(std::int64_t noteFrame, long windowFrames) const
{
    const std::int64_t kept = static_cast<std::int64_t>(history.size());
    if (noteFrame < 0 || noteFrame >= added || noteFrame < added - kept)
        return noteFrame;
    const std::int64_t first = std::max({noteFrame - std::max(0L, windowFrames), added - kept, std::int64_t(0)});
    const std::int64_t last = std::min(noteFrame + lookAhead, added - 1);
    std::int64_t peakFrame = last;
    float peak = at(last);
    for (std::int64_t f = last - 1; f >= first; --f)
        if (at(f) > peak)
        {
            peak = at(f);
            peakFrame = f;
        }
    float floor = peak;
    for (std::int64_t f = first; f <= peakFrame; ++f)
        floor = std::min(floor, at(f));
    if (!(peak > floor))
        return noteFrame;
    const float level = floor + cRiseFraction * (peak - floor);
    std::int64_t start = peakFrame;
    while (start > first && at(start - 1) > level)
        --start;
    return std::min(start, noteFrame);
}
