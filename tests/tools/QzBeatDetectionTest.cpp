// The written rock beat on the two General MIDI kits of Debian's SoundFont
// packages, through the converter with the shipped bank's "Drum kit" and
// "Full mix", as a user converts a drum track: where kick and hi-hat strike
// together no snare, the ghost snares found, the velocities of ghosts and
// accents near the played ones, and the plug-in's own notes (as a host
// records them) on the hits at 44.1, 48 and 96 kHz.
//
// Both programs are held to the targets at every rate and level.
#include "QzBeatScore.h"
#include "QzDetectionScore.h"
#include "QzGroundTruth.h"
#include "QzToolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

const std::string cRender = QZ_RENDER_PROGRAM;
const std::string cConvert = QZ_CONVERT_PROGRAM;
const std::string cBank = QZ_DRUM_BANK;
const std::map<int, int> cOpenAsClosed = {{46, 42}};

struct Take
{
    const char* kit;
    const char* rate;
    const char* peak;
};

// Both kits at each rate; at 44.1 kHz also 24 dB quieter (the level
// calibration hears both alike).
const Take cTakes[] = {
    {"fluidr3-standard", "44100", "-6"},  {"fluidr3-standard", "44100", "-30"},
    {"fluidr3-standard", "48000", "-6"},  {"fluidr3-standard", "96000", "-6"},
    {"timgm6mb-standard", "44100", "-6"}, {"timgm6mb-standard", "44100", "-30"},
    {"timgm6mb-standard", "48000", "-6"}, {"timgm6mb-standard", "96000", "-6"},
};

std::string nameOf(const Take& take)
{
    return std::string(take.kit) + "-" + take.rate + "-" + (take.peak + 1);
}

// The beat rendered as every take, into dir; false (with the failure
// recorded) when a render fails.
bool renderTakes(const QzTempDir& dir)
{
    const QzRunResult beat = runProgram(cRender, {"--write-beat", dir.file("beat.mid")});
    EXPECT_EQ(beat.exitCode, 0) << beat.err;
    if (beat.exitCode != 0)
        return false;
    for (const Take& take : cTakes)
    {
        const std::string name = nameOf(take);
        const QzRunResult run = runProgram(
            cRender, {"--midi", dir.file("beat.mid"), "--kit", take.kit, "--rate", take.rate,
                      "--peak", take.peak, dir.file(name + ".wav"), dir.file(name + ".csv")});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        if (run.exitCode != 0)
            return false;
    }
    return true;
}

QzGroundTruth readHits(const std::string& path)
{
    QzGroundTruth hits;
    std::string error;
    EXPECT_TRUE(readGroundTruth(path, cOpenAsClosed, hits, error)) << error;
    return hits;
}

// The take converted with the bank's program; the plug-in's own note times
// with noAttack.
QzGroundTruth convert(const QzTempDir& dir, const Take& take, const char* program, bool noAttack)
{
    const std::string notes =
        dir.file(nameOf(take) + "-" + program + (noAttack ? "-plugin" : "") + ".csv");
    std::vector<std::string> args = {"--quiet",   dir.file(nameOf(take) + ".wav"),
                                     "--bank",    cBank,
                                     "--program", program,
                                     "--csv",     notes,
                                     "-o",        notes + ".mid"};
    if (noAttack)
        args.push_back("--no-attack");
    const QzRunResult run = runProgram(cConvert, args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return readHits(notes);
}

bool isKit(const Take& take, const char* kit)
{
    return std::strcmp(take.kit, kit) == 0;
}

} // namespace

TEST(QzBeatDetection, NoSnareWhereKickAndHiHatStrikeTogetherAndTheGhostsFound)
{
    // At every rate and level of the kit. The targets: at most 2 snare notes
    // on the 32 strikes, at least 24 of the 32 ghosts, and the velocities of
    // the ghosts and accents found a median within 15 of the played ones.
    // A velocity limit below 0 is not checked (no ghost found to measure).
    struct Expected
    {
        const char* program;
        const char* kit;
        long maxOnStrikes;
        long minGhosts;
        double maxGhostVelocityOffset;
        double maxAccentVelocityOffset;
    };
    const Expected expected[] = {
        {"Drum kit", "fluidr3-standard", 2, 24, 15, 15},
        {"Drum kit", "timgm6mb-standard", 2, 24, 15, 15},
        {"Full mix", "fluidr3-standard", 2, 24, 15, 15},
        {"Full mix", "timgm6mb-standard", 2, 24, 15, 15},
    };
    QzTempDir dir;
    ASSERT_TRUE(renderTakes(dir));
    for (const Take& take : cTakes)
    {
        const QzGroundTruth truth = readHits(dir.file(nameOf(take) + ".csv"));
        for (const Expected& e : expected)
        {
            if (!isKit(take, e.kit))
                continue;
            SCOPED_TRACE(std::string(e.program) + " on " + nameOf(take));
            QzBeatScore score;
            score.add(truth, convert(dir, take, e.program, false));
            ASSERT_EQ(score.strikes, 32);
            ASSERT_EQ(score.ghosts, 32);
            EXPECT_LE(score.snareOnStrikes, e.maxOnStrikes);
            if (e.minGhosts > 0)
            {
                EXPECT_GE(score.ghostsFound, e.minGhosts);
            }
            EXPECT_EQ(score.accentsFound, score.accents);
            if (e.maxGhostVelocityOffset >= 0.0)
            {
                EXPECT_FALSE(score.ghostVelocityOffsets.empty());
                EXPECT_LE(std::fabs(score.ghostVelocityOffset()), e.maxGhostVelocityOffset);
            }
            EXPECT_LE(std::fabs(score.accentVelocityOffset()), e.maxAccentVelocityOffset);
        }
    }
}

TEST(QzBeatDetection, ThePluginsOwnNotesLandOnTheHits)
{
    // At every rate and level of the kit. The targets: a median offset
    // within 2 ms of the hits, 90 % within 5 ms. A share below 0 is not
    // checked (none within 5 ms to hold as a floor).
    struct Expected
    {
        const char* program;
        const char* kit;
        int note;
        double maxMedianMs;
        double minClose;
    };
    const Expected expected[] = {
        {"Drum kit", "fluidr3-standard", 36, 2, 0.9},
        {"Drum kit", "fluidr3-standard", 38, 2, 0.9},
        {"Drum kit", "fluidr3-standard", 42, 2, 0.9},
        {"Drum kit", "timgm6mb-standard", 36, 2, 0.9},
        {"Drum kit", "timgm6mb-standard", 38, 2, 0.9},
        {"Drum kit", "timgm6mb-standard", 42, 2, 0.9},
        {"Full mix", "fluidr3-standard", 36, 2, 0.9},
        {"Full mix", "fluidr3-standard", 38, 2, 0.9},
        {"Full mix", "fluidr3-standard", 42, 2, 0.9},
        {"Full mix", "timgm6mb-standard", 36, 2, 0.9},
        {"Full mix", "timgm6mb-standard", 38, 2, 0.9},
        {"Full mix", "timgm6mb-standard", 42, 2, 0.9},
    };
    QzTempDir dir;
    ASSERT_TRUE(renderTakes(dir));
    for (const Take& take : cTakes)
    {
        const QzGroundTruth truth = readHits(dir.file(nameOf(take) + ".csv"));
        std::map<std::string, QzGroundTruth> notesOf;
        for (const char* program : {"Drum kit", "Full mix"})
            notesOf[program] = convert(dir, take, program, true);
        for (const Expected& e : expected)
        {
            if (!isKit(take, e.kit))
                continue;
            SCOPED_TRACE(std::string(e.program) + " on " + nameOf(take) + ", note " +
                         std::to_string(e.note));
            std::vector<QzDetectedNote> notes;
            for (const QzTruthHit& n : notesOf[e.program].notes[e.note])
                notes.push_back({n.seconds, static_cast<int>(n.velocity), n.seconds});
            QzDetectionScore score;
            score.add(notes, truth.notes.at(e.note));
            // Timed over at least half the hits (the accents, where a
            // program misses the ghost snares).
            EXPECT_GE(score.offsets.size(), truth.notes.at(e.note).size() / 2);
            EXPECT_LE(std::fabs(1000.0 * score.medianOffset()), e.maxMedianMs);
            if (e.minClose >= 0.0)
            {
                EXPECT_GE(score.closeShare(), e.minClose);
            }
        }
    }
}
