/*
 * Scores detected notes against true hits in one forward sweep over two time-ordered lists, then
 * condenses the outcome into figures. matchNotes fills the counts, the time offsets and the
 * velocity pairs. Counts of several sweeps can be summed with add before a ratio is taken, which
 * weights each sweep by its number of hits rather than averaging ratios.
 */
#include "QzNoteMatch.h"

#include <algorithm>
#include <cmath>

void QzMatchCounts::add(const QzMatchCounts& other)
{
    truePositives += other.truePositives;
    falsePositives += other.falsePositives;
    falseNegatives += other.falseNegatives;
}

double QzMatchCounts::precision() const
{
    const long detected = truePositives + falsePositives;
    // With nothing detected the ratio would be 0/0: it is 1 when no hit was missed either,
    // otherwise 0. The cast keeps the division from being done in whole numbers.
    return detected == 0 ? (falseNegatives == 0 ? 1.0 : 0.0)
                         : static_cast<double>(truePositives) / detected;
}

double QzMatchCounts::recall() const
{
    const long real = truePositives + falseNegatives;
    return real == 0 ? (falsePositives == 0 ? 1.0 : 0.0)
                     : static_cast<double>(truePositives) / real;
}

double QzMatchCounts::fMeasure() const
{
    const long all = 2 * truePositives + falsePositives + falseNegatives;
    // With 8 true positives, 2 false positives and 4 false negatives this gives 16 / 22, about
    // 0.73.
    return all == 0 ? 1.0 : 2.0 * truePositives / all;
}

QzMatchResult matchNotes(const std::vector<QzDetectedNote>& notes,
                         const std::vector<QzTruthHit>& hits, double toleranceSeconds,
                         double shiftSeconds)
{
    QzMatchResult result;
    std::size_t next = 0; // first hit not yet paired or passed
    for (const QzDetectedNote& note : notes)
    {
        const double t = note.seconds + shiftSeconds;
        // Notes ascend in time, so a hit too early for this note is too early for later ones: next
        // never moves back.
        while (next < hits.size() && hits[next].seconds < t - toleranceSeconds)
        {
            if (!hits[next].optional)
                ++result.counts.falseNegatives;
            ++next;
        }
        // The first hit in reach, unless it is optional and a hit that must
        // be found lies nearer the note: then that one, and the optional
        // ones it passes are given up, which costs nothing.
        std::size_t pick = next;
        std::size_t required = next;
        while (required < hits.size() && hits[required].optional &&
               hits[required].seconds <= t + toleranceSeconds)
            ++required;
        // With a tolerance of 0.05, a note at 1.00, an optional hit at 0.96 and a required one at
        // 1.02, the required hit wins, 0.02 against 0.04. A tie goes to it too.
        if (required != next && required < hits.size() &&
            hits[required].seconds <= t + toleranceSeconds &&
            std::fabs(hits[required].seconds - t) <= std::fabs(hits[next].seconds - t))
            pick = required;
        if (pick < hits.size() && hits[pick].seconds <= t + toleranceSeconds)
        {
            if (!hits[pick].optional)
            {
                ++result.counts.truePositives;
                result.offsets.push_back(t - hits[pick].seconds);
                result.velocities.emplace_back(hits[pick].velocity, note.velocity);
            }
            next = pick + 1;
        }
        else
            ++result.counts.falsePositives;
    }
    // Hits after the last note's reach were never passed in the loop.
    for (; next < hits.size(); ++next)
        if (!hits[next].optional)
            ++result.counts.falseNegatives;
    return result;
}

double median(std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + middle, values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1)
        return upper;
    // nth_element leaves nothing larger than upper before middle, so the lower middle value is the
    // maximum there: 4, 1, 3, 2 gives upper 3, lower 2, median 2.5.
    const double lower = *std::max_element(values.begin(), values.begin() + middle);
    return 0.5 * (lower + upper);
}

double correlation(const std::vector<std::pair<double, double>>& pairs)
{
    if (pairs.size() < 2)
        return 0.0;
    double sx = 0, sy = 0;
    for (const auto& p : pairs)
    {
        sx += p.first;
        sy += p.second;
    }
    const double n = static_cast<double>(pairs.size());
    const double mx = sx / n, my = sy / n;
    double sxx = 0, syy = 0, sxy = 0;
    for (const auto& p : pairs)
    {
        sxx += (p.first - mx) * (p.first - mx);
        syy += (p.second - my) * (p.second - my);
        sxy += (p.first - mx) * (p.second - my);
    }
    if (sxx <= 0.0 || syy <= 0.0)
        return 0.0;
    return sxy / std::sqrt(sxx * syy);
}
