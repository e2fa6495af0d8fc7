// What a message may quote of a file or a name: escaped, and cut at a
// character.
#include "QzMessageText.h"

#include <gtest/gtest.h>

namespace
{

struct Excerpt
{
    // Ends the test's name through the lambda below, so googletest needs it unique and without
    // spaces or punctuation.
    const char* name;
    std::string text;
    // Counts characters, not bytes, and leaves out the added dots: three two-byte letters cut at 2
    // keep four bytes and gain '...'.
    std::size_t most;
    std::string shown;
};

class QzExcerpt : public testing::TestWithParam<Excerpt>
{
};

TEST_P(QzExcerpt, EscapesAndCuts)
{
    EXPECT_EQ(qzExcerpt(GetParam().text, GetParam().most), GetParam().shown);
}

// The explicit length 7 carries the NUL into the text, where a plain literal would end. Bytes that
// form no valid UTF-8 are escaped one by one: in NotUtf8 the C3 lacks its continuation byte, so it
// is escaped alone and the '(' after it stays.
INSTANTIATE_TEST_SUITE_P(
    Texts, QzExcerpt,
    testing::Values(Excerpt{"Plain", "36 -4.1ms", 60, "36 -4.1ms"},
                    Excerpt{"Long", std::string(100, 'x'), 5, "xxxxx..."},
                    Excerpt{"EscapeAndNul", std::string("a\x1b[1m\0b", 7), 60, "a\\x1B[1m\\x00b"},
                    Excerpt{"LineEnds", "a\r\nb", 60, "a\\x0D\\x0Ab"},
                    Excerpt{"Utf8Kept", "caf\xC3\xA9", 60, "caf\xC3\xA9"},
                    Excerpt{"Utf8CutWhole", "\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9..."},
                    Excerpt{"NotUtf8", "a\xFF\xC3(", 60, "a\\xFF\\xC3("},
                    Excerpt{"Overlong", "\xC0\xAF", 60, "\\xC0\\xAF"},
                    Excerpt{"CutSequence", "x\xE2\x82", 60, "x\\xE2\\x82"}),
    [](const testing::TestParamInfo<Excerpt>& info) { return std::string(info.param.name); });

struct Cut
{
    const char* name;
    std::string text;
    // Counts bytes, unlike the limit of an excerpt, and nothing marks the cut.
    std::size_t most;
    std::string kept;
};

class QzCutAtCharacter : public testing::TestWithParam<Cut>
{
};

TEST_P(QzCutAtCharacter, KeepsWholeCharacters)
{
    EXPECT_EQ(qzCutAtCharacter(GetParam().text, GetParam().most), GetParam().kept);
}

// TwoByteAtTheEdge has 23 + 2 = 25 bytes, one too many, so its last character goes whole.
// TwoByteFits fills 22 + 2 = 24 and loses only the z.
INSTANTIATE_TEST_SUITE_P(Names, QzCutAtCharacter,
                         testing::Values(Cut{"Short", "Kick", 24, "Kick"},
                                         Cut{"Ascii", std::string(30, 'a'), 24,
                                             std::string(24, 'a')},
                                         Cut{"TwoByteAtTheEdge", std::string(23, 'a') + "\xC3\xA9",
                                             24, std::string(23, 'a')},
                                         Cut{"TwoByteFits", std::string(22, 'a') + "\xC3\xA9z", 24,
                                             std::string(22, 'a') + "\xC3\xA9"},
                                         Cut{"FourByte", "ab\xF0\x9F\xA5\x81", 5, "ab"}),
                         [](const testing::TestParamInfo<Cut>& info)
                         { return std::string(info.param.name); });

} // namespace
