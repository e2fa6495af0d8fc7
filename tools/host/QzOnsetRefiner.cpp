#include "QzOnsetRefiner.h"

#include "QzOnsetRise.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double cReleaseHalfLifeSeconds = 0.001;
// The peak of a rise may come just after the note when the detector fired
// on its first samples.
constexpr double cLookAheadSeconds = 0.001;
// How far before the rise found in a band its start in the recording's
// transients may lie: the band's rise is late by up to a few milliseconds
// for a low drum whose start is quiet in its band.
constexpr double cNearSeconds = 0.007;

} // namespace

QzOnsetRefiner::QzOnsetRefiner(float sampleRateHz, long windowFrames, std::int64_t historyFrames)
    : window(std::max(0L, windowFrames)), lookAhead(std::lround(cLookAheadSeconds * sampleRateHz)),
      nearFrames(std::lround(cNearSeconds * sampleRateHz)),
      releaseCoefficient(static_cast<float>(
          std::pow(2.0, -1.0 / std::max(1.0, cReleaseHalfLifeSeconds * sampleRateHz)))),
      history(static_cast<std::size_t>(
          std::max<std::int64_t>(historyFrames, static_cast<std::int64_t>(window) + 1))),
      samples(history.size())
{
}

void QzOnsetRefiner::add(const float* left, const float* right, long frames)
{
    for (long f = 0; f < frames; ++f)
    {
        const float x = right == nullptr || right == left ? left[f] : (left[f] + right[f]) * 0.5f;
        const float transient = std::fabs(x - previous);
        previous = x;
        envelope = transient >= envelope ? transient
                                         : transient + (envelope - transient) * releaseCoefficient;
        if (envelope < 1e-20f)
            envelope = 0.0f;
        history[slot(added)] = envelope;
        samples[slot(added)] = x;
        ++added;
    }
}

std::int64_t QzOnsetRefiner::attackOf(std::int64_t noteFrame, long windowFrames) const
{
    const std::int64_t kept = static_cast<std::int64_t>(history.size());
    if (noteFrame < 0 || noteFrame >= added || noteFrame < added - kept)
        return noteFrame;
    const std::int64_t first =
        std::max({noteFrame - std::max(0L, windowFrames), added - kept, std::int64_t(0)});
    const std::int64_t last = std::min(noteFrame + lookAhead, added - 1);
    std::int64_t peakFrame = last;
    float peak = at(last);
    for (std::int64_t f = last - 1; f >= first; --f)
        if (at(f) > peak)
        {
            peak = at(f);
            peakFrame = f;
        }
    const std::int64_t start =
        qzRiseStart([this](std::int64_t f) { return at(f); }, first, peakFrame);
    if (start < first)
        return noteFrame;
    return std::min(start, noteFrame);
}

std::int64_t QzOnsetRefiner::attackOf(std::int64_t noteFrame, long windowFrames,
                                      const QzOnsetBand& band) const
{
    const std::int64_t kept = static_cast<std::int64_t>(history.size());
    if (noteFrame < 0 || noteFrame >= added || noteFrame < added - kept)
        return noteFrame;
    const std::int64_t oldest = std::max(added - kept, std::int64_t(0));
    const std::int64_t first = std::max(noteFrame - std::max(0L, windowFrames), oldest);
    const std::int64_t last = std::min(noteFrame + lookAhead, added - 1);
    const std::int64_t from = std::max(first - band.getWarmUp(), oldest);
    std::vector<float> frames(static_cast<std::size_t>(last - from + 1));
    for (std::int64_t f = from; f <= last; ++f)
        frames[static_cast<std::size_t>(f - from)] = samples[slot(f)];
    std::vector<float> level;
    band.envelopeOf(frames.data(), static_cast<long>(frames.size()), level);
    const long begin = static_cast<long>(first - from);
    const long end = static_cast<long>(last - from);
    long peak = end;
    for (long f = end - 1; f >= begin; --f)
        if (level[static_cast<std::size_t>(f)] > level[static_cast<std::size_t>(peak)])
            peak = f;
    const long start = qzRiseStartOf(level.data(), begin, peak, QzOnsetBand::cRiseFraction);
    if (start < begin)
        return noteFrame;
    const std::int64_t inBand = std::clamp(from + start - band.getRiseDelay(), first, noteFrame);
    // The band's rise is that of its filter, a little blurred: its sharp
    // start is the rise of the recording's own transients just there, if
    // they rise there and do not just ring on from before.
    const std::int64_t near = std::max(first, inBand - nearFrames);
    const std::int64_t nearLast = std::min(last, inBand + lookAhead);
    std::int64_t peakFrame = nearLast;
    for (std::int64_t f = nearLast - 1; f >= near; --f)
        if (at(f) > at(peakFrame))
            peakFrame = f;
    const std::int64_t rise =
        qzRiseStart([this](std::int64_t f) { return at(f); }, near, peakFrame);
    if (rise <= near)
        return inBand;
    return std::min(rise, noteFrame);
}
