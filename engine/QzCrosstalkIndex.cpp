#include "QzCrosstalkIndex.h"

namespace
{

int rowOf(int b)
{
    return b / QzHistoryRows::cBands;
}

} // namespace

void QzCrosstalkIndex::follow(std::uint32_t bandsToFollow)
{
    forget(bandsToFollow & ~followed);
    followed = bandsToFollow;
}

void QzCrosstalkIndex::forget(std::uint32_t bandsToForget)
{
    for (std::uint32_t rest = bandsToForget; rest != 0; rest &= rest - 1)
    {
        const int b = __builtin_ctz(rest);
        Band& d = bands[b];
        d.first = 0;
        d.count = 0;
        d.horizon = writes[rowOf(b)];
        d.spans = false;
        beforeRun[b] = 0.0f;
        inRun[b] = 0.0f;
    }
}

float QzCrosstalkIndex::loudestOf(const QzBandBank::Outputs* outputs, int b, int from, int to)
{
    float peak = 0.0f;
    for (int j = from; j <= to; ++j)
        peak = loudest(peak, outputs[j].envelope[b]);
    return peak;
}

void QzCrosstalkIndex::push(int b, std::uint64_t at)
{
    Band& d = bands[b];
    if (d.count == cEvents)
    {
        // The oldest goes: from here on the events tell only what came after.
        d.horizon = d.at[d.first] + 1;
        d.first = (d.first + 1) % cEvents;
        --d.count;
    }
    d.at[slot(d, d.count++)] = at;
}

void QzCrosstalkIndex::record(const QzBandBank::Outputs* outputs, int count, std::uint32_t bandsOn,
                              std::uint32_t known, int fires, const int* fireSample,
                              const std::uint32_t* fireBands, const float* maxima)
{
    for (int r = 0; r < cRows; ++r)
    {
        runStart[r] = writes[r];
        if ((bandsOn >> (r * QzHistoryRows::cBands) & 0xff) != 0)
            writes[r] += static_cast<std::uint64_t>(count);
    }
    // The newest events' stretches take in the run before last; this run
    // is its bands' maxima where they have no trigger in it, and nothing
    // (0) for the bands that are off or not followed.
    const std::uint32_t recorded = followed & bandsOn;
    // The bands that are off keep their values until they are recorded
    // again, which takes them in first.
    if (recorded == 0)
        return;
    std::uint32_t fired = recorded & ~known;
    for (int i = 0; i < fires; ++i)
        fired |= fireBands[i] & recorded;
    const std::uint32_t maximal = recorded & ~fired;
    for (int b = 0; b < cNumOfBands; ++b)
    {
        beforeRun[b] = loudest(beforeRun[b], inRun[b]);
        inRun[b] = (maximal >> b & 1) != 0 ? maxima[b] : 0.0f;
    }
    for (std::uint32_t rest = recorded; rest != 0; rest &= rest - 1)
        bands[__builtin_ctz(rest)].spans = false;
    for (std::uint32_t rest = fired; rest != 0; rest &= rest - 1)
    {
        const int b = __builtin_ctz(rest);
        recordBand(b, outputs, count, (known >> b & 1) != 0, fires, fireSample, fireBands);
    }
}

void QzCrosstalkIndex::recordBand(int b, const QzBandBank::Outputs* outputs, int count,
                                  bool isKnown, int fires, const int* fireSample,
                                  const std::uint32_t* fireBands)
{
    Band& d = bands[b];
    const std::uint64_t start = runStart[rowOf(b)];
    // Each trigger of the run ends the stretch of the one before it.
    const std::uint32_t bit = std::uint32_t(1) << b;
    int from = 0;
    float before = beforeRun[b];
    const auto triggerAt = [&](int j)
    {
        if (d.count > 0)
        {
            if (!d.spans && from == 0 && d.at[slot(d, d.count - 1)] < start)
            {
                d.spans = true;
                d.spanAt = d.at[slot(d, d.count - 1)];
                d.spanLoudest = before;
            }
            d.loudest[slot(d, d.count - 1)] = loudest(before, loudestOf(outputs, b, from, j - 1));
        }
        push(b, start + static_cast<std::uint64_t>(j));
        before = 0.0f;
        from = j;
    };
    if (isKnown)
    {
        for (int i = 0; i < fires; ++i)
            if ((fireBands[i] & bit) != 0)
                triggerAt(fireSample[i]);
    }
    else
    {
        for (int j = 0; j < count; ++j)
            if (outputs[j].detection[b] == 1)
                triggerAt(j);
    }
    beforeRun[b] = before;
    inRun[b] = loudestOf(outputs, b, from, count - 1);
}

bool QzCrosstalkIndex::earliestTrigger(int c, std::uint32_t youngest, std::uint32_t oldest,
                                       std::uint32_t& age) const
{
    const Band& d = bands[c];
    const std::uint64_t w = writes[rowOf(c)];
    if ((followed >> c & 1) == 0 || oldest >= w || youngest > oldest)
        return false;
    const std::uint64_t low = w - 1 - oldest;
    const std::uint64_t high = w - 1 - youngest;
    if (low < d.horizon)
        return false;
    // Back from the newest event, which is most often near the window.
    age = cNone;
    for (int i = d.count; i-- > 0;)
    {
        const std::uint64_t at = d.at[slot(d, i)];
        if (at < low)
            break;
        if (at <= high)
            age = static_cast<std::uint32_t>(w - 1 - at);
    }
    return true;
}

bool QzCrosstalkIndex::peakSince(int x, std::uint32_t newestAge, std::uint32_t hitAge,
                                 const QzBandBank::Outputs* outputs, float& peak) const
{
    const Band& d = bands[x];
    const int r = rowOf(x);
    const std::uint64_t w = writes[r];
    const std::uint64_t start = runStart[r];
    if ((followed >> x & 1) == 0 || hitAge >= w || newestAge > hitAge)
        return false;
    const std::uint64_t from = w - 1 - hitAge;
    const std::uint64_t upTo = w - 1 - newestAge;
    if (upTo < start)
        return false;
    int i = d.count - 1;
    while (i >= 0 && d.at[slot(d, i)] > from)
        --i;
    if (i < 0 || d.at[slot(d, i)] != from)
        return false;
    float p = 0.0f;
    // Whole stretches from trigger to trigger, then the part of the last one
    // up to the newest age.
    while (i + 1 < d.count && d.at[slot(d, i + 1)] <= upTo)
        p = loudest(p, d.loudest[slot(d, i++)]);
    const std::uint64_t at = d.at[slot(d, i)];
    const int last = static_cast<int>(upTo - start);
    if (at >= start)
    {
        p = loudest(p, loudestOf(outputs, x, static_cast<int>(at - start), last));
    }
    else
    {
        // The stretch reaches into the run from before it: its loudest value
        // up to the run's start, kept for the newest event and for one that
        // a trigger of the run followed.
        if (i == d.count - 1)
            p = loudest(p, beforeRun[x]);
        else if (d.spans && d.spanAt == at)
            p = loudest(p, d.spanLoudest);
        else
            return false;
        p = loudest(p, loudestOf(outputs, x, 0, last));
    }
    peak = p;
    return true;
}
