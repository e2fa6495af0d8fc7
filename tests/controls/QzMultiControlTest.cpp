// The multi-value control base: entries by tag and by index, dirty
// detection against the last drawn values, clamping and tags.
#include "QzMultiControl.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{

// Drives the multi-value control through a subclass whose draw only clears the dirty state, so the
// tests need neither a frame nor a context and pass null for both. Entries are reached by index,
// by tag or, through the single-value calls, as entry zero, and the tests check that these routes
// meet in the same storage. Being dirty follows from comparing values with old values, which
// setDirty rewrites in both directions.
class Drawn : public QzMultiControl
{
public:
    Drawn(uint32_t n, const int32_t* tags)
        : QzMultiControl(CRect(0, 0, 10, 10), nullptr, n, tags, nullptr)
    {
    }
    void draw(CDrawContext*) override { setDirty(false); }
};

TEST(QzMultiControl, StartsWithTheSingleValueControlsInitialValues)
{
    const int32_t tags[] = {4, 7, 9};
    Drawn control(3, tags);
    EXPECT_EQ(control.getNumValues(), 3u);
    EXPECT_EQ(control.getTag(), 4);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(control.getTagAt(i), tags[i]);
        EXPECT_EQ(control.getValueAt(i), 0.0f);
        // The old value starts apart from the value, 1 against 0, so a new control counts as dirty
        // before its first draw.
        EXPECT_EQ(control.getOldValueAt(i), 1.0f);
        EXPECT_EQ(control.getDefaultValueAt(i), 0.5f);
        EXPECT_EQ(control.getMinAt(i), 0.0f);
        EXPECT_EQ(control.getMaxAt(i), 1.0f);
    }
    Drawn untagged(2, nullptr);
    EXPECT_EQ(untagged.getTag(), 0);
    EXPECT_EQ(untagged.getTagAt(1), 0);
}

TEST(QzMultiControl, IsDirtyUntilDrawnAndAgainWhenAValueChanges)
{
    Drawn control(3, nullptr);
    EXPECT_TRUE(control.isDirty());
    control.draw(nullptr);
    EXPECT_FALSE(control.isDirty());
    control.setValueAt(2, 0.3f);
    EXPECT_TRUE(control.isDirty());
    // Clearing the flag copies the values into the old values: entry 2 now has 0.3 in both, so
    // storing 0.3 again leaves it clean.
    control.setDirty(false);
    EXPECT_EQ(control.getOldValueAt(2), 0.3f);
    control.setValueAt(2, 0.3f);
    EXPECT_FALSE(control.isDirty()) << "the same value again is not a change";

    Drawn empty(0, nullptr);
    empty.setDirty(false);
    EXPECT_FALSE(empty.isDirty());
    // With no entries there is nothing to compare. The qualified call sets the base view's flag
    // without going through the control's own setDirty.
    empty.CView::setDirty(true);
    EXPECT_TRUE(empty.isDirty()) << "the view's own flag counts";
}

TEST(QzMultiControl, SetDirtyTrueMakesEveryOldValueDiffer)
{
    Drawn control(3, nullptr);
    control.setValueAt(0, 0.2f);
    control.setValueAt(1, -1.0f);
    control.setValueAt(2, 0.0f);
    control.setDirty(true);
    // The old value becomes -1, except where the value is itself -1: entry 1 gets 0 instead, or it
    // would compare equal and look drawn.
    EXPECT_EQ(control.getOldValueAt(0), -1.0f);
    EXPECT_EQ(control.getOldValueAt(1), 0.0f);
    EXPECT_EQ(control.getOldValueAt(2), -1.0f);
    EXPECT_TRUE(control.isDirty());
    control.draw(nullptr);
    EXPECT_FALSE(control.isDirty());
}

TEST(QzMultiControl, ByTagAddressesTheFirstEntryWithTheTagOrEntryZero)
{
    const int32_t tags[] = {3, 8, 8};
    Drawn control(3, tags);
    control.setValueByTag(8, 0.7f);
    EXPECT_EQ(control.getValueAt(1), 0.7f);
    EXPECT_EQ(control.getValueAt(2), 0.0f) << "the lower index only";
    // No entry has tag 99, so both the store and the read below fall back to entry 0.
    control.setValueByTag(99, 0.4f);
    EXPECT_EQ(control.getValueAt(0), 0.4f);
    EXPECT_EQ(control.getValueByTag(99), 0.4f);
    EXPECT_EQ(control.getFirstValue(), 0.4f);

    control.setMinByTag(8, 0.1f);
    control.setMaxByTag(8, 0.6f);
    control.setDefaultValueByTag(8, 0.2f);
    control.setOldValueByTag(8, 0.9f);
    EXPECT_EQ(control.getMinAt(1), 0.1f);
    EXPECT_EQ(control.getMaxByTag(8), 0.6f);
    EXPECT_EQ(control.getDefaultValueByTag(8), 0.2f);
    EXPECT_EQ(control.getOldValueByTag(8), 0.9f);
    EXPECT_EQ(control.getMinAt(2), 0.0f);
    EXPECT_EQ(control.getFirstMin(), 0.0f);
    EXPECT_EQ(control.getFirstMax(), 1.0f);
    EXPECT_EQ(control.getFirstDefaultValue(), 0.5f);
}

TEST(QzMultiControl, SingleValueOperationsActOnEntryZero)
{
    Drawn control(2, nullptr);
    control.setValue(0.6f);
    control.setMin(0.1f);
    control.setMax(0.8f);
    control.setDefaultValue(0.3f);
    control.setOldValue(0.2f);
    EXPECT_EQ(control.getValueAt(0), 0.6f);
    EXPECT_EQ(control.getMinAt(0), 0.1f);
    EXPECT_EQ(control.getMaxAt(0), 0.8f);
    EXPECT_EQ(control.getDefaultValueAt(0), 0.3f);
    EXPECT_EQ(control.getFirstOldValue(), 0.2f);
    EXPECT_EQ(control.getValueAt(1), 0.0f);
    // 0.95 lies above the maximum of 0.8 set on entry 0, so bouncing brings it down to 0.8.
    control.setValue(0.95f);
    control.bounceValue();
    EXPECT_EQ(control.getValueAt(0), 0.8f);
}

struct BounceCase
{
    // Also becomes part of the generated test's name, so it has to be unique among the cases and
    // hold only letters, digits or underscores.
    const char* name;
    float value;
    float expected;
};

// Test listings show the case by its name.
void PrintTo(const BounceCase& c, std::ostream* out)
{
    *out << c.name;
}

class QzMultiControlBounce : public testing::TestWithParam<BounceCase>
{
};

TEST_P(QzMultiControlBounce, ClampsToTheEntrysBounds)
{
    const int32_t tags[] = {1, 2};
    Drawn control(2, tags);
    control.setValueAt(1, GetParam().value);
    control.bounceValueAt(1);
    EXPECT_EQ(control.getValueAt(1), GetParam().expected);
    // Stored again because the first bounce has already clamped it; otherwise the call by tag
    // would start from a value within the bounds and prove nothing.
    control.setValueAt(1, GetParam().value);
    control.bounceValueByTag(2);
    EXPECT_EQ(control.getValueAt(1), GetParam().expected);
    EXPECT_EQ(control.getValueAt(0), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Values, QzMultiControlBounce,
    testing::Values(BounceCase{"Above", 1.5f, 1.0f}, BounceCase{"Below", -0.2f, 0.0f},
                    BounceCase{"Inside", 0.4f, 0.4f}, BounceCase{"AtBound", 1.0f, 1.0f}),
    [](const testing::TestParamInfo<BounceCase>& info) { return std::string(info.param.name); });

TEST(QzMultiControl, TagAtZeroIsTheControlsTagButTagByTagIsNot)
{
    const int32_t tags[] = {3, 4};
    Drawn control(2, tags);
    control.setTagAt(0, 7);
    EXPECT_EQ(control.getTag(), 7);
    EXPECT_EQ(control.getTagAt(0), 7);
    // The lookup tag is 7, which finds entry 0 and turns its tag into 9, while the control's own
    // tag stays 7.
    control.setTagByTag(control.getTagAt(0), 9);
    EXPECT_EQ(control.getTagAt(0), 9);
    EXPECT_EQ(control.getTag(), 7);
    control.setTagAt(1, 11);
    EXPECT_EQ(control.getTag(), 7);
    // Setting the control's tag writes entry 0 as well, from 9 to 12, and leaves entry 1 at 11.
    control.setTag(12);
    EXPECT_EQ(control.getTag(), 12);
    EXPECT_EQ(control.getTags()[0], 12);
    EXPECT_EQ(control.getTags()[1], 11);
}

} // namespace
