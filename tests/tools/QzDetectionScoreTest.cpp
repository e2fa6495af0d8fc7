// The detection judge's scores: timing, the close share and the rank
// correlation of velocities, on notes placed by hand against known hits.
#include "QzDetectionScore.h"

#include <gtest/gtest.h>

namespace
{

std::vector<QzTruthHit> hitsAt(const std::vector<std::pair<double, double>>& timesAndVelocities)
{
    std::vector<QzTruthHit> hits;
    for (const auto& h : timesAndVelocities)
        hits.push_back({h.first, h.second, false});
    return hits;
}

} // namespace

TEST(QzDetectionScore, CountsTimingAndCloseShareOfThePairs)
{
    QzDetectionScore score;
    // Late by 2, 4, 12 and 30 ms; one note 80 ms away is false and its hit
    // missed at both tolerances.
    score.add({{1.002, 40}, {2.004, 60}, {3.012, 80}, {4.030, 100}, {5.080, 90}},
              hitsAt({{1.0, 30}, {2.0, 50}, {3.0, 70}, {4.0, 90}, {5.0, 110}}));
    EXPECT_EQ(score.wide.truePositives, 4);
    EXPECT_EQ(score.wide.falsePositives, 1);
    EXPECT_EQ(score.narrow.truePositives, 3);
    EXPECT_NEAR(score.medianOffset(), 0.008, 1e-9); // between 4 and 12 ms
    EXPECT_DOUBLE_EQ(score.closeShare(), 0.5);
    EXPECT_DOUBLE_EQ(score.velocitySpearman(), 1.0);
}

TEST(QzDetectionScore, SpearmanRanksTiesByTheirMeanRank)
{
    // Ranks (1, 2, 3, 4) against (1.5, 1.5, 3, 4): Pearson of the ranks.
    EXPECT_NEAR(spearman({{10, 5}, {20, 5}, {30, 7}, {40, 9}}), 0.9486832980505138, 1e-12);
    // Any monotonic squashing keeps a perfect rank order.
    EXPECT_DOUBLE_EQ(spearman({{21, 68}, {60, 70}, {90, 80}, {127, 87}}), 1.0);
    EXPECT_DOUBLE_EQ(spearman({{1, 4}, {2, 3}, {3, 2}, {4, 1}}), -1.0);
    EXPECT_DOUBLE_EQ(spearman({{1, 4}}), 0.0);
}
