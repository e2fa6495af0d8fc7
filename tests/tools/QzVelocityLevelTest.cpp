// The velocities of a note of a recording brought to a fitted level: the
// level a recording's velocities have, the shift that brings it to the
// fitted one, and that velocities stay note-ons within 1 to 127.
#include "QzVelocityLevel.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct LevelCase
{
    const char* name;
    std::vector<int> velocities;
    double level;
};

class QzVelocityLevelOf : public testing::TestWithParam<LevelCase>
{
};

TEST_P(QzVelocityLevelOf, IsTheUpperQuartile)
{
    EXPECT_DOUBLE_EQ(QzVelocityLevel::levelOf(GetParam().velocities), GetParam().level);
}

INSTANTIATE_TEST_SUITE_P(
    Velocities, QzVelocityLevelOf,
    testing::Values(LevelCase{"None", {}, 0.0}, LevelCase{"One", {64}, 64.0},
                    LevelCase{"TwoQuarterWay", {40, 120}, 100.0},
                    LevelCase{"FiveOnAValue", {5, 1, 4, 2, 3}, 4.0},
                    LevelCase{"FourBetween", {10, 20, 30, 40}, 32.5},
                    LevelCase{"SixBetween", {60, 10, 50, 20, 40, 30}, 47.5},
                    // A snare's backbeats among its ghost notes: the level
                    // stays on the backbeats whether the ghosts are few or
                    // many (up to three quarters of the notes).
                    LevelCase{"FewGhosts", {40, 42, 110, 112, 114, 116, 118, 120, 122}, 118.0},
                    LevelCase{"ManyGhosts", {40, 41, 42, 43, 44, 45, 110, 116, 122}, 110.0}),
    [](const testing::TestParamInfo<LevelCase>& info) { return info.param.name; });

TEST(QzVelocityLevel, ShiftBringsTheLevelToTheFittedOne)
{
    const std::vector<int> loud = {90, 95, 100, 105, 110, 115, 120, 125};
    // Upper quartile 116.25: to 100 is 16.25 steps down, rounded.
    EXPECT_EQ(QzVelocityLevel::shiftFor(loud, 100.0), -16);
    EXPECT_EQ(QzVelocityLevel::shiftFor(loud, 116.25), 0);
    EXPECT_EQ(QzVelocityLevel::shiftFor(loud, 127.0), 11);
    // Fewer notes than the minimum, or no level to go to: no shift.
    const std::vector<int> few(loud.begin(), loud.begin() + QzVelocityLevel::cMinimumNotes - 1);
    EXPECT_EQ(QzVelocityLevel::shiftFor(few, 60.0), 0);
    for (double level : {0.0, 0.5, 127.5, -3.0})
        EXPECT_EQ(QzVelocityLevel::shiftFor(loud, level), 0) << level;
}

TEST(QzVelocityLevel, ShiftedVelocitiesStayNoteOns)
{
    EXPECT_EQ(QzVelocityLevel::shifted(100, 12), 112);
    EXPECT_EQ(QzVelocityLevel::shifted(120, 12), 127);
    EXPECT_EQ(QzVelocityLevel::shifted(10, -12), 1) << "never 0, which would end the note";
    EXPECT_EQ(QzVelocityLevel::shifted(1, 0), 1);
}

} // namespace
