// Ring notes through the converter: the hi-hat band of "Drum kit" judging
// each hit of the demo recording. The notes wait for the judgement inside
// the plug-in, and the converter takes the whole wait off with the latency
// and looks for each note's attack only in the scan window before it, so
// every note stays where it was without the ring note; only its number
// changes, and every note-on keeps its note-off.
#include "QzToolTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{

const std::string cConvert = QZ_CONVERT_PROGRAM;
const std::string cRecording = QZ_DEMO_RECORDING;

struct Conversion
{
    // Note-ons as (sample, note), and note-offs as (sample, note).
    std::vector<std::pair<long, int>> ons;
    std::vector<std::pair<long, int>> offs;
};

Conversion convertDemo(const QzTempDir& dir, const std::vector<std::string>& settings)
{
    std::vector<std::string> args = {
        cRecording, "-o", dir.file("r.mid"), "--csv", dir.file("r.csv"), "--program", "0", "-q"};
    args.insert(args.end(), settings.begin(), settings.end());
    const QzRunResult run = runProgram(cConvert, args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    Conversion c;
    for (const auto& row : readCsvRows(dir.file("r.csv")))
    {
        const std::pair<long, int> event{std::stol(row.at(1)), std::stoi(row.at(4))};
        (row.at(2) == "on" ? c.ons : c.offs).push_back(event);
    }
    return c;
}

std::vector<long> samplesOf(const std::vector<std::pair<long, int>>& events)
{
    std::vector<long> samples;
    for (const auto& e : events)
        samples.push_back(e.first);
    return samples;
}

void expectPaired(const Conversion& c, const std::string& label)
{
    std::map<int, int> sounding;
    EXPECT_EQ(c.ons.size(), c.offs.size()) << label;
    for (const auto& on : c.ons)
        ++sounding[on.second];
    for (const auto& off : c.offs)
        --sounding[off.second];
    for (const auto& s : sounding)
        EXPECT_EQ(s.second, 0) << label << ": note " << s.first;
}

TEST(QzRingNoteTool, NotesKeepTheirPlacesAndTakeTheRingNoteWhereTheHitRings)
{
    QzTempDir dir;
    const Conversion plain = convertDemo(dir, {});
    ASSERT_GT(plain.ons.size(), 20u);
    // A fall of 0 dB: nothing rings, every note as before. A fall of 48 dB
    // 10 ms after the trigger: every hi-hat hit still rings.
    const struct
    {
        const char* fall;
        bool everyHatRings;
    } cases[] = {{"0dB", false}, {"48dB", true}};
    for (const auto& c : cases)
    {
        const Conversion judged =
            convertDemo(dir, {"--set", "Ring3Time=10ms", "--set",
                              std::string("Ring3Fall=") + c.fall, "--set", "Ring3Note=#46"});
        EXPECT_EQ(samplesOf(judged.ons), samplesOf(plain.ons)) << c.fall;
        ASSERT_EQ(judged.ons.size(), plain.ons.size()) << c.fall;
        int rings = 0;
        for (std::size_t i = 0; i < plain.ons.size(); ++i)
        {
            const int before = plain.ons[i].second;
            const int now = judged.ons[i].second;
            const int expected = before == 42 && c.everyHatRings ? 46 : before;
            EXPECT_EQ(now, expected) << c.fall << ", note " << i << " at " << plain.ons[i].first;
            rings += now == 46 ? 1 : 0;
        }
        EXPECT_EQ(rings > 0, c.everyHatRings) << c.fall;
        expectPaired(judged, c.fall);
    }
}

} // namespace
