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
    }
}

float QzCrosstalkIndex::loudestOf(const QzBandBank::Outputs* outputs, int b, int from, int to)
{
    float peak = 0.0f;
    for (int j = from; j <= to; ++j)
        peak = loudest(peak, outputs[j].envelope[b]);
    return peak;
}

void QzCrosstalkIndex::push(Band& d, std::uint64_t at)
{
    if (d.count == cEvents)
    {
        // The oldest goes: from here on the events tell only what came after.
        d.horizon = d.at[d.first] + 1;
        d.first = (d.first + 1) % cEvents;
        --d.count;
    }
    const int s = slot(d, d.count++);
    d.at[s] = at;
    d.loudest[s] = 0.0f;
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
    const std::uint32_t recorded = followed & bandsOn;
    if (recorded == 0)
        return;
    std::uint32_t fired = ~known;
    for (int i = 0; i < fires; ++i)
        fired |= fireBands[i];
    for (std::uint32_t rest = recorded; rest != 0; rest &= rest - 1)
    {
        const int b = __builtin_ctz(rest);
        Band& d = bands[b];
        d.spans = d.count > 0;
        if ((fired >> b & 1) != 0)
        {
            recordBand(b, outputs, count, (known >> b & 1) != 0, fires, fireSample, fireBands);
        }
        else if (d.spans)
        {
            // The newest event's stretch goes on through the run.
            const int newest = slot(d, d.count - 1);
            d.spanAt = d.at[newest];
            d.spanLoudest = d.loudest[newest];
            d.loudest[newest] = loudest(d.loudest[newest], maxima[b]);
        }
    }
}

void QzCrosstalkIndex::recordBand(int b, const QzBandBank::Outputs* outputs, int count,
                                  bool isKnown, int fires, const int* fireSample,
                                  const std::uint32_t* fireBands)
{
    Band& d = bands[b];
    const std::uint64_t start = runStart[rowOf(b)];
    if (d.spans)
    {
        const int newest = slot(d, d.count - 1);
        d.spanAt = d.at[newest];
        d.spanLoudest = d.loudest[newest];
    }
    // Each trigger of the run ends the stretch of the one before it.
    const std::uint32_t bit = std::uint32_t(1) << b;
    int from = 0;
    const auto triggerAt = [&](int j)
    {
        if (d.count > 0)
        {
            float& before = d.loudest[slot(d, d.count - 1)];
            before = loudest(before, loudestOf(outputs, b, from, j - 1));
        }
        push(d, start + static_cast<std::uint64_t>(j));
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
    if (d.count > 0)
    {
        float& newest = d.loudest[slot(d, d.count - 1)];
        newest = loudest(newest, loudestOf(outputs, b, from, count - 1));
    }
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
    age = cNone;
    for (int i = 0; i < d.count; ++i)
    {
        const std::uint64_t at = d.at[slot(d, i)];
        if (at < low)
            continue;
        if (at <= high)
            age = static_cast<std::uint32_t>(w - 1 - at);
        break;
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
    int i = 0;
    while (i < d.count && d.at[slot(d, i)] != from)
        ++i;
    if (i == d.count)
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
        if (!d.spans || d.spanAt != at)
            return false;
        p = loudest(p, d.spanLoudest);
        p = loudest(p, loudestOf(outputs, x, 0, last));
    }
    peak = p;
    return true;
}
