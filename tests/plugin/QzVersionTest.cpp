/*
 * Feeds version texts through parsing, formatting and conversion to a number, and checks that
 * refused input leaves the record as it was. Each table row goes to one parameterised test, which
 * first loads a known version, then parses the row's text and compares either the old number or
 * the new fields and their output. A separate test covers the default record and the range checks
 * of set.
 */
#include "QzVersion.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct ParseCase
{
    const char* text;
    bool accepted;
    std::uint32_t major, minor, revision;
    std::int32_t stage;
    std::uint32_t stageNumber;
    const char* formatted;
    // One decimal number holds all fields: major * 10^7 + minor * 10^5 + revision * 10^3 + stage *
    // 100 + stage number. 2.1.3rc2 has stage 2 and gives 20103202.
    std::int32_t number;
};

// Value-initialisation leaves accepted false and the expected fields zero; the test returns before
// it would read them.
ParseCase rejected(const char* text)
{
    ParseCase c{};
    c.text = text;
    return c;
}

class VersionParse : public testing::TestWithParam<ParseCase>
{
};

TEST_P(VersionParse, AcceptsOnlyValidTextsAndKeepsTheRecordOtherwise)
{
    const ParseCase& c = GetParam();
    QzVersion version;
    // Seeds a version that no row contains, so a refused parse that stored even one field shows as
    // a number other than 70707007.
    ASSERT_TRUE(version.set(7, 7, 7, QzVersion::cStageAlpha, 7));
    EXPECT_EQ(version.parse(c.text), c.accepted) << c.text;
    if (!c.accepted)
    {
        EXPECT_EQ(version.toNumber(), 70707007) << c.text;
        return;
    }
    EXPECT_EQ(version.major, c.major);
    EXPECT_EQ(version.minor, c.minor);
    EXPECT_EQ(version.revision, c.revision);
    EXPECT_EQ(version.stage, c.stage);
    EXPECT_EQ(version.stageNumber, c.stageNumber);
    char text[32];
    version.format(text);
    EXPECT_STREQ(text, c.formatted);
    EXPECT_EQ(version.toNumber(), c.number);
}

constexpr std::int32_t a = QzVersion::cStageAlpha, b = QzVersion::cStageBeta,
                       rc = QzVersion::cStageReleaseCandidate, final = QzVersion::cStageFinal;

// A text without a stage counts as final with stage number 1, and a zero revision is dropped on
// output, so "1.0.0" comes back as "1.0".
INSTANTIATE_TEST_SUITE_P(
    Texts, VersionParse,
    testing::Values(ParseCase{"1.0b5", true, 1, 0, 0, b, 5, "1.0b5", 10000105},
                    ParseCase{"1.0", true, 1, 0, 0, final, 1, "1.0", 10000301},
                    ParseCase{"1.2.3", true, 1, 2, 3, final, 1, "1.2.3", 10203301},
                    ParseCase{"1.0.0", true, 1, 0, 0, final, 1, "1.0", 10000301},
                    ParseCase{"1.0rc12", true, 1, 0, 0, rc, 12, "1.0rc12", 10000212},
                    ParseCase{"1.0.2a1", true, 1, 0, 2, a, 1, "1.0.2a1", 10002001},
                    ParseCase{"2.1.3rc2", true, 2, 1, 3, rc, 2, "2.1.3rc2", 20103202},
                    ParseCase{"99.99.99b99", true, 99, 99, 99, b, 99, "99.99.99b99", 999999199},
                    rejected("0.9"), rejected("01.0"), rejected("1.05"), rejected("100.0"),
                    rejected("1.0b"), rejected("1.0b0"), rejected("1.0b05"), rejected("1.0c1"),
                    rejected("1.0ab1"), rejected("1.0b5x"), rejected(""), rejected("1"),
                    rejected("1.0b123"), rejected("1.0.")));

TEST(QzVersion, DefaultIsFirstAlphaAndSetRejectsInvalidFields)
{
    QzVersion version;
    char text[32];
    version.format(text);
    EXPECT_STREQ(text, "1.0a1");

    EXPECT_FALSE(version.set(0, 0, 0, b, 1));
    EXPECT_FALSE(version.set(100, 0, 0, b, 1));
    EXPECT_FALSE(version.set(1, 100, 0, b, 1));
    EXPECT_FALSE(version.set(1, 0, 100, b, 1));
    EXPECT_FALSE(version.set(1, 0, 0, 4, 1));
    EXPECT_FALSE(version.set(1, 0, 0, -1, 1));
    EXPECT_FALSE(version.set(1, 0, 0, final, 2));
    EXPECT_FALSE(version.set(1, 0, 0, a, 100));
    // The refused calls above must leave the default 1.0a1, which is 10000001.
    EXPECT_EQ(version.toNumber(), 10000001);
    EXPECT_FALSE(version.parse(nullptr));
}

} // namespace
