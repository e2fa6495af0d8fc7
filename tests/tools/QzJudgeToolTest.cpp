// The judge as the results tables are made with it: a line per note of the
// truth, every class of the kit, and how open and closed hi-hats were told
// apart, on truth and notes written by hand.
#include "QzToolTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace
{

const std::string cJudge = QZ_JUDGE_PROGRAM;

void writeText(const std::string& path, const std::string& text)
{
    writeBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The words of each output line, by its second word (the note, or
// "open-closed").
std::map<std::string, std::vector<std::string>> linesByKey(const std::string& out)
{
    std::map<std::string, std::vector<std::string>> lines;
    std::istringstream text(out);
    std::string line;
    while (std::getline(text, line))
    {
        std::istringstream words(line);
        std::vector<std::string> row;
        std::string word;
        while (words >> word)
            row.push_back(word);
        if (row.size() > 1)
            lines[row[1]] = row;
    }
    return lines;
}

// A kick, two open and three closed hi-hats, a pedal hat, a floor tom, a
// crash, a ride and its bell; the notes miss the tom, hear one open hat as
// closed and one closed hat as open, and add a false crash.
const char* const cTruth = "time_s,note,velocity\n"
                           "0.50,36,100\n"
                           "1.00,42,90\n"
                           "1.50,46,90\n"
                           "2.00,42,90\n"
                           "2.50,46,90\n"
                           "3.00,42,90\n"
                           "3.50,44,70\n"
                           "4.00,41,100\n"
                           "4.50,49,110\n"
                           "5.00,51,90\n"
                           "5.50,53,100\n";
const char* const cNotes = "time_s,note,velocity\n"
                           "0.51,36,100\n"
                           "1.00,42,90\n"
                           "1.51,46,90\n"
                           "2.00,46,90\n"
                           "2.51,42,90\n"
                           "3.01,42,90\n"
                           "3.50,44,70\n"
                           "4.50,49,110\n"
                           "4.90,49,100\n"
                           "5.00,51,90\n"
                           "5.52,53,100\n";

} // namespace

TEST(QzJudgeTool, ScoresEveryClassAndTellsOpenFromClosedHiHats)
{
    QzTempDir dir;
    writeText(dir.file("truth.csv"), cTruth);
    writeText(dir.file("notes.csv"), cNotes);
    const QzRunResult result = runProgram(
        cJudge, {"--open-closed", "--label", "kit", dir.file("truth.csv"), dir.file("notes.csv")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto lines = linesByKey(result.out);

    // note, hits, F, precision, recall at +-50 ms
    struct Expected
    {
        const char* note;
        const char* hits;
        const char* f50;
        const char* p50;
        const char* r50;
    };
    const Expected expected[] = {
        {"36", "1", "1.000", "1.000", "1.000"}, {"41", "1", "0.000", "0.000", "0.000"},
        {"42", "3", "0.667", "0.667", "0.667"}, {"44", "1", "1.000", "1.000", "1.000"},
        {"46", "2", "0.500", "0.500", "0.500"}, {"49", "1", "0.667", "0.500", "1.000"},
        {"51", "1", "1.000", "1.000", "1.000"}, {"53", "1", "1.000", "1.000", "1.000"},
    };
    for (const Expected& e : expected)
    {
        ASSERT_EQ(lines.count(e.note), 1u) << e.note << "\n" << result.out;
        const std::vector<std::string>& row = lines.at(e.note);
        ASSERT_GE(row.size(), 9u);
        EXPECT_EQ(row[0], "kit");
        EXPECT_EQ(row[2], e.hits) << e.note;
        EXPECT_EQ(row[6], e.f50) << e.note;
        EXPECT_EQ(row[7], e.p50) << e.note;
        EXPECT_EQ(row[8], e.r50) << e.note;
    }
    EXPECT_EQ(lines.size(), 9u) << result.out;

    ASSERT_EQ(lines.count("open-closed"), 1u) << result.out;
    const std::vector<std::string> confusion = lines.at("open-closed");
    const std::vector<std::string> counts = {"kit",
                                             "open-closed",
                                             "open_hits",
                                             "2",
                                             "open_as_open",
                                             "1",
                                             "open_as_closed",
                                             "1",
                                             "closed_hits",
                                             "3",
                                             "closed_as_closed",
                                             "2",
                                             "closed_as_open",
                                             "1",
                                             "told_apart",
                                             "0.600"};
    EXPECT_EQ(confusion, counts);
}

// Counting open hi-hats as closed ones leaves nothing to tell apart.
TEST(QzJudgeTool, RefusesToTellApartHiHatsItWasToldToMerge)
{
    QzTempDir dir;
    writeText(dir.file("truth.csv"), cTruth);
    writeText(dir.file("notes.csv"), cNotes);
    const QzRunResult result = runProgram(cJudge, {"--open-closed", "--alias", "46=42",
                                                   dir.file("truth.csv"), dir.file("notes.csv")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("--open-closed needs the open and closed hi-hats apart"),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(result.out.empty()) << result.out;
}

// The beat line: a snare note where kick and hi-hat strike together, the
// ghost missed (its median offset none, not 0), the accent found 20 below.
TEST(QzJudgeTool, SaysWhatABeatsSnareNotesShow)
{
    QzTempDir dir;
    writeText(dir.file("truth.csv"), "time_s,note,velocity\n"
                                     "0.50,36,100\n"
                                     "0.50,42,80\n"
                                     "1.00,38,120\n"
                                     "1.25,38,30\n");
    writeText(dir.file("notes.csv"), "time_s,note,velocity\n"
                                     "0.51,38,90\n"
                                     "1.00,38,100\n");
    const QzRunResult result = runProgram(
        cJudge, {"--beat", "--label", "rock", dir.file("truth.csv"), dir.file("notes.csv")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto lines = linesByKey(result.out);
    ASSERT_EQ(lines.count("beat"), 1u) << result.out;
    const std::vector<std::string> expected = {
        "rock",    "beat", "strikes",       "1", "snare_on_strikes", "1",
        "ghosts",  "1",    "ghosts_found",  "0", "ghost_velocity",   "-",
        "accents", "1",    "accents_found", "1", "accent_velocity",  "-20.0",
    };
    EXPECT_EQ(lines.at("beat"), expected);
}
