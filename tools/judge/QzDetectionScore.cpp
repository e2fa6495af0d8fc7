/*
 * Pairs notes with hits at two tolerances and keeps the counts, offsets and velocity pairs from
 * which the summary figures are computed on request. Each added recording is appended to the same
 * lists, so the median, the share and the rank correlation are taken over all pairs together, not
 * averaged per recording. The hi-hat confusion does its own pairing, since it merges open and
 * closed hits into one timeline while remembering the kind of each.
 */
#include "QzDetectionScore.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{

// Ranks 1..n, tied values sharing their mean rank.
std::vector<double> ranks(const std::vector<double>& values)
{
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    std::vector<double> result(values.size());
    // Each pass takes one run of equal values, sorted positions i to j, and gives all of them the
    // mean of the ranks i + 1 to j + 1. The values 10, 20, 20, 30 get the ranks 1, 2.5, 2.5, 4.
    for (std::size_t i = 0; i < order.size();)
    {
        std::size_t j = i;
        while (j + 1 < order.size() && values[order[j + 1]] == values[order[i]])
            ++j;
        const double rank = 0.5 * static_cast<double>(i + j) + 1.0;
        for (std::size_t k = i; k <= j; ++k)
            result[order[k]] = rank;
        i = j + 1;
    }
    return result;
}

} // namespace

double spearman(const std::vector<std::pair<double, double>>& pairs)
{
    std::vector<double> first, second;
    for (const auto& p : pairs)
    {
        first.push_back(p.first);
        second.push_back(p.second);
    }
    const std::vector<double> a = ranks(first), b = ranks(second);
    std::vector<std::pair<double, double>> ranked;
    for (std::size_t i = 0; i < a.size(); ++i)
        ranked.emplace_back(a[i], b[i]);
    return correlation(ranked);
}

void QzDetectionScore::add(const std::vector<QzDetectedNote>& notes,
                           const std::vector<QzTruthHit>& hits)
{
    // Matched separately at each tolerance; the narrow pairs give counts only.
    narrow.add(matchNotes(notes, hits, cNarrowSeconds).counts);
    const QzMatchResult result = matchNotes(notes, hits, cWideSeconds);
    wide.add(result.counts);
    offsets.insert(offsets.end(), result.offsets.begin(), result.offsets.end());
    velocities.insert(velocities.end(), result.velocities.begin(), result.velocities.end());
}

double QzDetectionScore::medianOffset() const
{
    std::vector<double> values = offsets;
    return median(values);
}

double QzDetectionScore::closeShare() const
{
    if (offsets.empty())
        return 0.0;
    // The slack of 1e-9 s lets an offset of 5 ms count even when subtracting the two times leaves
    // a rounding error.
    const auto close = std::count_if(offsets.begin(), offsets.end(),
                                     [](double o) { return std::fabs(o) <= cCloseSeconds + 1e-9; });
    return static_cast<double>(close) / static_cast<double>(offsets.size());
}

double QzDetectionScore::velocitySpearman() const
{
    return spearman(velocities);
}

void QzHiHatConfusion::add(const std::vector<QzTruthHit>& openTruth,
                           const std::vector<QzTruthHit>& closedTruth,
                           const std::vector<QzDetectedNote>& openNotes,
                           const std::vector<QzDetectedNote>& closedNotes)
{
    struct Point
    {
        double seconds;
        bool open;
        bool optional;
    };
    const auto byTime = [](const Point& a, const Point& b) { return a.seconds < b.seconds; };
    std::vector<Point> hits, notes;
    for (const QzTruthHit& hit : openTruth)
        hits.push_back({hit.seconds, true, hit.optional});
    for (const QzTruthHit& hit : closedTruth)
        hits.push_back({hit.seconds, false, hit.optional});
    for (const QzDetectedNote& note : openNotes)
        notes.push_back({note.seconds, true, false});
    for (const QzDetectedNote& note : closedNotes)
        notes.push_back({note.seconds, false, false});
    std::stable_sort(hits.begin(), hits.end(), byTime);
    std::stable_sort(notes.begin(), notes.end(), byTime);
    for (const Point& hit : hits)
        if (!hit.optional)
            ++(hit.open ? openHits : closedHits);

    std::vector<bool> paired(hits.size(), false);
    std::size_t first = 0;
    for (const Point& note : notes)
    {
        // A hit too early for this note is too early for all later ones as well, because both
        // lists are sorted, so first never has to move back.
        while (first < hits.size() &&
               hits[first].seconds < note.seconds - QzDetectionScore::cWideSeconds)
            ++first;
        for (std::size_t h = first; h < hits.size(); ++h)
        {
            if (hits[h].seconds > note.seconds + QzDetectionScore::cWideSeconds)
                break;
            // A note takes the earliest free hit in reach, not the nearest. An optional hit is
            // used up by its note but adds to no count.
            if (paired[h])
                continue;
            paired[h] = true;
            if (!hits[h].optional)
            {
                if (hits[h].open)
                    ++(note.open ? openAsOpen : openAsClosed);
                else
                    ++(note.open ? closedAsOpen : closedAsClosed);
            }
            break;
        }
    }
}

double QzHiHatConfusion::toldApart() const
{
    const long pairs = openAsOpen + openAsClosed + closedAsClosed + closedAsOpen;
    // Unpaired hits do not enter: 8 open as open, 2 open as closed, 9 closed as closed and 1
    // closed as open give 17 / 20 = 0.85.
    return pairs == 0 ? 1.0 : static_cast<double>(openAsOpen + closedAsClosed) / pairs;
}
