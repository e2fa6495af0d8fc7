// What a drum beat's snare notes show: notes where kick and hi-hat strike
// together, ghost notes and accents found and their velocities, on truths
// and notes placed by hand.
#include "QzBeatScore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

namespace
{

struct Hit
{
    int note;
    double seconds;
    double velocity;
};

QzGroundTruth truthOf(std::initializer_list<Hit> hits)
{
    QzGroundTruth truth;
    for (const Hit& hit : hits)
        truth.notes[hit.note].push_back({hit.seconds, hit.velocity, false});
    // In time order, as the truth reader gives them.
    for (auto& entry : truth.notes)
        std::sort(entry.second.begin(), entry.second.end(),
                  [](const QzTruthHit& a, const QzTruthHit& b) { return a.seconds < b.seconds; });
    return truth;
}

// One bar: kick and closed hat together at 0, kick and open hat at 1.5,
// a kick alone at 3.0 (no strike), kick and hat at 2.0 with a snare accent
// 40 ms later (no strike: a snare hit is within reach), accents at 0.5 and
// 2.5, ghosts at 1.0 and 3.5.
const QzGroundTruth cBar = truthOf({{36, 0.0, 100},
                                    {42, 0.001, 80},
                                    {36, 1.5, 100},
                                    {46, 1.5, 80},
                                    {36, 3.0, 100},
                                    {36, 2.0, 100},
                                    {42, 2.0, 80},
                                    {38, 2.04, 110},
                                    {38, 0.5, 120},
                                    {38, 2.5, 100},
                                    {38, 1.0, 30},
                                    {38, 3.5, 40}});

} // namespace

TEST(QzBeatScore, CountsSnareNotesOnKickAndHiHatStrikes)
{
    struct Case
    {
        const char* what;
        std::initializer_list<double> snareNotes;
        long onStrikes;
    };
    const Case cases[] = {
        {"none", {}, 0},
        {"on both strikes, late as a band triggers", {0.012, 1.52}, 2},
        {"two notes on one strike", {0.0, 0.025}, 2},
        {"too late to be the strike's", {0.035}, 0},
        {"on the lone kick", {3.0}, 0},
        {"on the strike beside a snare hit: that hit's", {2.01}, 0},
    };
    for (const Case& c : cases)
    {
        QzGroundTruth notes;
        for (double t : c.snareNotes)
            notes.notes[38].push_back({t, 90, false}); // given in time order
        QzBeatScore score;
        score.add(cBar, notes);
        EXPECT_EQ(score.strikes, 2) << c.what;
        EXPECT_EQ(score.snareOnStrikes, c.onStrikes) << c.what;
    }
}

TEST(QzBeatScore, FindsGhostsAndAccentsWithTheirVelocities)
{
    // The 0.5 accent 10 ms late at 100 (-20), the 2.5 accent at 110
    // (+10); the 1.0 ghost at 70 (+40); the 3.5 ghost missed (its note
    // 60 ms late); the accent at 2.04 missed.
    QzGroundTruth notes =
        truthOf({{38, 0.51, 100}, {38, 2.5, 110}, {38, 1.0, 70}, {38, 3.56, 50}, {42, 3.5, 60}});
    QzBeatScore score;
    score.add(cBar, notes);
    EXPECT_EQ(score.ghosts, 2);
    EXPECT_EQ(score.ghostsFound, 1);
    EXPECT_EQ(score.accents, 3);
    EXPECT_EQ(score.accentsFound, 2);
    EXPECT_DOUBLE_EQ(score.ghostVelocityOffset(), 40.0);
    EXPECT_DOUBLE_EQ(score.accentVelocityOffset(), -5.0);

    // A second recording adds to the first.
    score.add(cBar, truthOf({{38, 3.5, 45}}));
    EXPECT_EQ(score.ghosts, 4);
    EXPECT_EQ(score.ghostsFound, 2);
    EXPECT_DOUBLE_EQ(score.ghostVelocityOffset(), 22.5);
    EXPECT_EQ(score.strikes, 4);
}
