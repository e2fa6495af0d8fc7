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

namespace
{

std::vector<QzTruthHit> hitsAtTimes(const std::vector<double>& times)
{
    std::vector<QzTruthHit> hits;
    for (double t : times)
        hits.push_back({t, 100.0, false});
    return hits;
}

std::vector<QzDetectedNote> notesAt(const std::vector<double>& times)
{
    std::vector<QzDetectedNote> notes;
    for (double t : times)
        notes.push_back({t, 100, t});
    return notes;
}

struct QzConfusionCase
{
    const char* what;
    std::vector<double> openHits, closedHits, openNotes, closedNotes;
    long openAsOpen, openAsClosed, closedAsClosed, closedAsOpen;
    double toldApart;
};

} // namespace

// Open and closed hi-hats are paired as one hi-hat and counted by the kinds
// of the hit and of its note; notes out of reach and unpaired hits count in
// neither.
TEST(QzHiHatConfusion, CountsEachPairByTheKindsOfHitAndNote)
{
    const QzConfusionCase cases[] = {
        {"all told apart", {1.0, 3.0}, {2.0, 4.0}, {1.01, 3.0}, {2.0, 4.02}, 2, 0, 2, 0, 1.0},
        {"an open hit heard closed", {1.0}, {2.0}, {}, {1.0, 2.0}, 0, 1, 1, 0, 0.5},
        {"a closed hit heard open", {}, {1.0, 2.0, 3.0}, {2.0}, {1.0, 3.0}, 0, 0, 2, 1, 2.0 / 3.0},
        {"a note beyond 50 ms pairs with nothing", {1.0}, {}, {1.06}, {}, 0, 0, 0, 0, 1.0},
        {"a missed hit is no confusion", {1.0, 2.0}, {3.0}, {1.0}, {}, 1, 0, 0, 0, 1.0},
        // The earlier hit in reach takes the note, as the note matching
        // pairs: the open note at 1.03 goes to the closed hit at 1.0, and
        // the open hit at 1.05 keeps the closed note at 1.06.
        {"the earliest hit in reach", {1.05}, {1.0}, {1.03}, {1.06}, 0, 1, 0, 1, 0.0},
    };
    for (const QzConfusionCase& c : cases)
    {
        QzHiHatConfusion confusion;
        confusion.add(hitsAtTimes(c.openHits), hitsAtTimes(c.closedHits), notesAt(c.openNotes),
                      notesAt(c.closedNotes));
        EXPECT_EQ(confusion.openHits, static_cast<long>(c.openHits.size())) << c.what;
        EXPECT_EQ(confusion.closedHits, static_cast<long>(c.closedHits.size())) << c.what;
        EXPECT_EQ(confusion.openAsOpen, c.openAsOpen) << c.what;
        EXPECT_EQ(confusion.openAsClosed, c.openAsClosed) << c.what;
        EXPECT_EQ(confusion.closedAsClosed, c.closedAsClosed) << c.what;
        EXPECT_EQ(confusion.closedAsOpen, c.closedAsOpen) << c.what;
        EXPECT_NEAR(confusion.toldApart(), c.toldApart, 1e-12) << c.what;
    }
}

// An optional hit (quieter than the judge's least velocity) takes its note
// without counting it either way.
TEST(QzHiHatConfusion, OptionalHitsCountNeitherWay)
{
    QzHiHatConfusion confusion;
    std::vector<QzTruthHit> open = hitsAtTimes({1.0, 2.0});
    open[0].optional = true;
    confusion.add(open, hitsAtTimes({3.0}), notesAt({}), notesAt({1.0, 2.0, 3.0}));
    EXPECT_EQ(confusion.openHits, 1);
    EXPECT_EQ(confusion.openAsClosed, 1);
    EXPECT_EQ(confusion.closedAsClosed, 1);
    EXPECT_EQ(confusion.closedAsOpen, 0);
}
