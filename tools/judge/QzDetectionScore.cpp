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
    const auto close = std::count_if(offsets.begin(), offsets.end(),
                                     [](double o) { return std::fabs(o) <= cCloseSeconds + 1e-9; });
    return static_cast<double>(close) / static_cast<double>(offsets.size());
}

double QzDetectionScore::velocitySpearman() const
{
    return spearman(velocities);
}
