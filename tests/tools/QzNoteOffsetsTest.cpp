// The note offsets kept beside a bank: what reads, what is refused with
// which message, and that the written text reads back.
#include "QzNoteOffsets.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

TEST(QzNoteOffsets, ReadsProgramsWithTheirNotesInSeconds)
{
    QzNoteOffsets offsets;
    std::string error;
    // Mixes what an edited file may hold: comments, CRLF and blank lines, a tab, spaces around a
    // note, and programs out of order.
    ASSERT_TRUE(parseNoteOffsets("# fitted\r\n\nprogram 1\n36 +3.9ms\n  38\t-0.4ms  \n"
                                 "program 0\n42 0ms\n# end\n",
                                 "x", offsets, error))
        << error;
    ASSERT_EQ(offsets.size(), 2u);
    EXPECT_EQ(offsets[0].size(), 1u);
    EXPECT_EQ(offsets[0][42], 0.0);
    ASSERT_EQ(offsets[1].size(), 2u);
    EXPECT_NEAR(offsets[1][36], 0.0039, 1e-12);
    EXPECT_NEAR(offsets[1][38], -0.0004, 1e-12);
    // A program without notes is kept: it says its notes stay where they are.
    ASSERT_TRUE(parseNoteOffsets("program 3\n", "x", offsets, error)) << error;
    // The count is checked before offsets[3] is looked up, because a lookup with [] adds a missing
    // program and would hide its loss. It also shows that a successful read replaces the earlier
    // programs 0 and 1 instead of adding to them.
    EXPECT_EQ(offsets.size(), 1u);
    EXPECT_TRUE(offsets[3].empty());
    // An empty text is a valid file without programs, not an error, and it clears what was there.
    ASSERT_TRUE(parseNoteOffsets("", "x", offsets, error)) << error;
    EXPECT_TRUE(offsets.empty());
}

struct BadOffsets
{
    const char* name;
    const char* text;
    // Only a part of the error, looked for anywhere in it, so a case can pin the line number, the
    // quoted text or the reason.
    const char* message;
};

class QzNoteOffsetsRefusal : public testing::TestWithParam<BadOffsets>
{
};

TEST_P(QzNoteOffsetsRefusal, NamesTheLineAndWhatIsWrong)
{
    // Filled beforehand with a program that none of the refused texts names, so that clearing the
    // result or reading half a file into it would show.
    QzNoteOffsets offsets = {{7, {{1, 0.5}}}};
    const QzNoteOffsets before = offsets;
    std::string error;
    EXPECT_FALSE(parseNoteOffsets(GetParam().text, "file.offsets", offsets, error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    // The message must stay on one line even where it quotes the refused input.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(offsets, before) << "a refused file changes nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, QzNoteOffsetsRefusal,
    testing::Values(
        BadOffsets{"NoteBeforeProgram", "36 -4ms\n", "file.offsets line 1: note 36 comes before"},
        BadOffsets{"NoUnit", "program 1\n36 -4\n",
                   "line 2: expected 'program N', 'level L' or a note"},
        BadOffsets{"Seconds", "program 1\n36 -0.004s\n", "got '36 -0.004s'"},
        BadOffsets{"NotANumber", "program 1\n36 soonms\n", "line 2: expected"},
        BadOffsets{"NoteTooHigh", "program 1\n128 1ms\n", "line 2: expected"},
        BadOffsets{"NoteNotWhole", "program 1\n36.5 1ms\n", "line 2: expected"},
        BadOffsets{"ExtraWord", "program 1\n36 1ms 2ms\n", "line 2: expected"},
        BadOffsets{"NoOffset", "program 1\n36\n", "line 2: expected"},
        BadOffsets{"TooFar", "program 1\n36 1500ms\n", "line 2: the offset 1500ms does not lie"},
        BadOffsets{"Infinite", "program 1\n36 infms\n", "line 2: expected"},
        BadOffsets{"ProgramWithoutNumber", "program\n", "line 1: 'program' needs one program"},
        BadOffsets{"NegativeProgram", "program -1\n", "line 1: 'program' needs"},
        BadOffsets{"ProgramTwice", "program 1\nprogram 2\nprogram 1\n",
                   "line 3: program 1 is given twice"},
        BadOffsets{"NoteTwice", "program 1\n36 1ms\n# again\n36 2ms\n",
                   "line 4: note 36 is given twice"},
        BadOffsets{"AttackWithoutOffset", "program 1\n36 1ms attack\n", "line 2: expected"},
        BadOffsets{"AttackMisspelt", "program 1\n36 1ms atack 2ms\n", "line 2: expected"},
        BadOffsets{"AttackTooFar", "program 1\n36 1ms attack -1001ms\n",
                   "line 2: the offset -1001ms does not lie"},
        BadOffsets{"VelocityWithoutValue", "program 1\n36 1ms velocity\n", "line 2: expected"},
        BadOffsets{"VelocityZero", "program 1\n36 1ms velocity 0\n", "(a velocity 1 to 127)"},
        BadOffsets{"VelocityTooHigh", "program 1\n36 1ms attack 0ms velocity 127.5\n",
                   "line 2: expected"},
        BadOffsets{"VelocityNotANumber", "program 1\n36 1ms velocity nan\n", "line 2: expected"},
        BadOffsets{"VelocityBeforeAttack", "program 1\n36 1ms velocity 90 attack 0ms\n",
                   "line 2: expected"},
        BadOffsets{"VelocityTwice", "program 1\n36 1ms velocity 90 velocity 91\n",
                   "line 2: expected"},
        BadOffsets{"LevelBeforeProgram", "level -12dB\n", "line 1: 'level' comes before"},
        BadOffsets{"LevelWithoutUnit", "program 1\nlevel -12\n", "line 2: 'level' needs"},
        BadOffsets{"LevelTooHigh", "program 1\nlevel +200dB\n", "line 2: 'level' needs"},
        BadOffsets{"LevelNotANumber", "program 1\nlevel nandB\n", "line 2: 'level' needs"},
        BadOffsets{"LevelTwice", "program 1\nlevel off\nlevel -3dB\n",
                   "line 3: program 1 has a second 'level'"},
        BadOffsets{"LevelOnWhat", "program 1\nlevel -6dB peaks\n", "line 2: 'level' needs"},
        BadOffsets{"LevelOnWindowsByName", "program 1\nlevel -6dB windows\n",
                   "line 2: 'level' needs"},
        BadOffsets{"LevelOffOnHits", "program 1\nlevel off hits\n", "line 2: 'level' needs"},
        BadOffsets{"LevelHitsTwice", "program 1\nlevel -6dB hits hits\n", "line 2: 'level' needs"},
        BadOffsets{"LevelHitsThenPlain", "program 1\nlevel -6dB hits\nlevel -6dB\n",
                   "line 3: program 1 has a second 'level'"}),
    [](const testing::TestParamInfo<BadOffsets>& info) { return info.param.name; });

TEST(QzNoteOffsets, WrittenTextReadsBackToATenthOfAMillisecond)
{
    // The values fall between the tenths that the file keeps: 3.94 ms is written as +3.9. The
    // -0.02 ms of note 42 rounds to zero and must appear as +0.0, not -0.0.
    const QzNoteOffsets offsets = {{1, {{36, 0.00394}, {38, -0.00041}, {42, -0.00002}}},
                                   {4, {{42, 0.0123449}}}};
    const std::string text = formatNoteOffsets(offsets);
    // Searches for the part instead of comparing the whole text, which leaves room for comment
    // lines around the programs.
    EXPECT_NE(text.find("program 1\n36 +3.9ms\n38 -0.4ms\n42 +0.0ms\nprogram 4\n42 +12.3ms\n"),
              std::string::npos)
        << text;
    QzNoteOffsets back;
    std::string error;
    ASSERT_TRUE(parseNoteOffsets(text, "x", back, error)) << error;
    ASSERT_EQ(back.size(), offsets.size());
    // Rounding to 0.1 ms moves a value by at most half of that, 0.00005 s. The 12.3449 ms of
    // program 4 comes near this limit: it reads back as 12.3, off by 0.0449 ms.
    for (const auto& program : offsets)
        for (const auto& note : program.second)
            EXPECT_NEAR(back[program.first][note.first], note.second, 0.00005)
                << program.first << " " << note.first;
}

TEST(QzNoteOffsets, KeepsLevelsAndAttackOffsetsBesideTheOldOnes)
{
    QzBankCalibration calibration;
    // Program 3 has neither notes nor level and must still come back, as an empty entry.
    calibration.offsets = {{1, {{36, 0.0039}, {38, 0.0046}}}, {2, {{36, 0.0024}}}, {3, {}}};
    calibration.attackOffsets = {{1, {{36, 0.0003}, {38, -0.0012}}}};
    // NAN stands for a level that is switched off and is written as 'level off'. That differs from
    // a program without an entry here, which gets no level line at all.
    calibration.levelsDb = {{1, -12.0}, {2, NAN}};
    const std::string text = formatNoteOffsets(calibration);
    EXPECT_NE(text.find("program 1\nlevel -12.0dB\n36 +3.9ms attack +0.3ms\n"
                        "38 +4.6ms attack -1.2ms\nprogram 2\nlevel off\n36 +2.4ms\nprogram 3\n"),
              std::string::npos)
        << text;
    QzBankCalibration back;
    std::string error;
    ASSERT_TRUE(parseNoteOffsets(text, "x", back, error)) << error;
    // Exact comparison works because these offsets are whole tenths of a millisecond, so writing
    // them loses nothing.
    EXPECT_EQ(back.offsets, calibration.offsets);
    EXPECT_EQ(back.attackOffsets, calibration.attackOffsets);
    // NAN is not equal even to itself, so the levels cannot be compared as a whole like the maps
    // above.
    ASSERT_EQ(back.levelsDb.size(), 2u);
    EXPECT_EQ(back.levelsDb[1], -12.0);
    EXPECT_TRUE(std::isnan(back.levelsDb[2]));

    // A file written before reads as it did: no levels, no attack offsets.
    ASSERT_TRUE(parseNoteOffsets("program 1\n36 +3.9ms\n", "x", back, error)) << error;
    // The result still held levels and attack offsets from the read before, so these checks also
    // prove that a new read drops them.
    EXPECT_TRUE(back.levelsDb.empty());
    EXPECT_TRUE(back.attackOffsets.empty());
    EXPECT_NEAR(back.offsets[1][36], 0.0039, 1e-12);
    // And the old reader takes the new file, keeping the offsets at the
    // triggers.
    QzNoteOffsets offsets;
    // The type of the result picks the reader: given plain offsets, it accepts the level lines and
    // attack parts but does not return them.
    ASSERT_TRUE(parseNoteOffsets(text, "x", offsets, error)) << error;
    EXPECT_EQ(offsets, calibration.offsets);
}

TEST(QzNoteOffsets, KeepsEachNotesVelocityLevel)
{
    QzBankCalibration calibration;
    calibration.offsets = {{1, {{36, 0.0039}, {38, 0.0046}}}, {2, {{36, 0.0024}}}};
    calibration.attackOffsets = {{1, {{36, 0.0003}}}};
    // No level is NAN here, which lets the whole calibration be compared after reading.
    calibration.levelsDb = {{1, -6.0}, {2, -3.0}};
    // Note 38 has a velocity level but no attack offset, so 'velocity' must be able to follow the
    // first offset directly.
    calibration.velocityLevels = {{1, {{36, 111.1}, {38, 99.5}}}, {2, {{36, 1.0}}}};
    const std::string text = formatNoteOffsets(calibration);
    EXPECT_NE(text.find("36 +3.9ms attack +0.3ms velocity 111.1\n38 +4.6ms velocity 99.5\n"
                        "program 2\nlevel -3.0dB\n36 +2.4ms velocity 1.0\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("# 'velocity' is the level"), std::string::npos) << text;
    QzBankCalibration back;
    std::string error;
    ASSERT_TRUE(parseNoteOffsets(text, "x", back, error)) << error;
    EXPECT_EQ(back, calibration);
    EXPECT_EQ(back.velocityLevelOf(1, 38), 99.5);
    // 0 can mean 'no level' without doubt, since the reader refuses a velocity below 1.
    EXPECT_EQ(back.velocityLevelOf(1, 42), 0.0) << "a note without a level";
    EXPECT_EQ(back.velocityLevelOf(5, 36), 0.0) << "a program without levels";

    // Without velocity levels the file is written as before.
    calibration.velocityLevels.clear();
    const std::string plain = formatNoteOffsets(calibration);
    // Searching for the bare word covers the explaining comment line too: it is written only when
    // some note has a velocity level.
    EXPECT_EQ(plain.find("velocity"), std::string::npos) << plain;
}

TEST(QzNoteOffsets, KeepsHowEachProgramsLevelIsMeasured)
{
    QzBankCalibration calibration;
    calibration.offsets = {{0, {}}, {2, {{36, 0.0024}}}, {3, {}}};
    calibration.levelsDb = {{0, -6.0}, {2, -9.5}, {3, NAN}};
    // Only a program measured on its hits has an entry. The comparison after reading shows that
    // the reader adds none for a plain level or for 'off'.
    calibration.levelMeasures = {{2, QzLevelMeasure::Hits}};
    const std::string text = formatNoteOffsets(calibration);
    EXPECT_NE(text.find("program 0\nlevel -6.0dB\nprogram 2\nlevel -9.5dB hits\n36 +2.4ms\n"
                        "program 3\nlevel off\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("# A level ending in 'hits'"), std::string::npos) << text;
    QzBankCalibration back;
    std::string error;
    ASSERT_TRUE(parseNoteOffsets(text, "x", back, error)) << error;
    EXPECT_EQ(back.levelMeasures, calibration.levelMeasures);
    EXPECT_EQ(back.measureOf(2), QzLevelMeasure::Hits);
    // Three ways to end up at the default: a plain level, a level that is off, and a program the
    // file does not hold.
    for (int program : {0, 3, 7})
        EXPECT_EQ(back.measureOf(program), QzLevelMeasure::Windows) << program;
    EXPECT_EQ(back.levelsDb[2], -9.5);

    // Without a measure on the hits, the file is written as before.
    calibration.levelMeasures.clear();
    const std::string plain = formatNoteOffsets(calibration);
    // Two searches, for the ending of a level line and for the quoted word in the explaining
    // comment; both must be gone.
    EXPECT_EQ(plain.find("dB hits"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("'hits'"), std::string::npos) << plain;
}

TEST(QzNoteOffsets, NamesAFileItCannotRead)
{
    QzNoteOffsets offsets;
    std::string error;
    // A file that cannot be opened is an error naming its path, unlike an empty one, which reads
    // as no programs.
    EXPECT_FALSE(readNoteOffsets("/nonexistent/bank.fxb.offsets", offsets, error));
    EXPECT_NE(error.find("cannot read note offsets '/nonexistent/bank.fxb.offsets'"),
              std::string::npos)
        << error;
    // The ending is added to the bank's full name and does not replace .fxb.
    EXPECT_EQ(noteOffsetsPathOf("a/b.fxb"), "a/b.fxb.offsets");
}

} // namespace
