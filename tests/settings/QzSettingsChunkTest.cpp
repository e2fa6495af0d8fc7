/*
 * Checks the byte format and the acceptance rules of a plug-in's saved settings by running a
 * settings object against a fake plug-in. Data goes two ways: settings are saved and the bytes
 * inspected at computed offsets, or a block, saved or hand-built with QzTestChunk, is restored and
 * the plug-in's values, names and MIDI assignments are compared. Tests that need to see what
 * stayed untouched first fill the target with distinct values and take a snapshot. Banks hold the
 * programs plus assignments, while presets hold one program and no assignments. The parameterised
 * suites cover version limits, program counts and the modes for mismatched shapes.
 */
#include "QzSettingsChunk.h"
#include "QzFakePlugin.h"
#include "QzTestChunk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

constexpr int cN = QzFakePlugin::cParameterCount;
constexpr int cP = QzFakePlugin::cProgramCount;
// The two sizes are written as plain numbers, so a change to the layout fails the tests instead of
// moving the expectation along with it. With 461 parameters and 16 programs, the header and IDs
// take 32 + 1844 = 1876 bytes, the programs 16 * 1876 = 30016 and the assignments 461 * 36 =
// 16596, together 48488. A preset is 1876 + 1876 = 3752.
constexpr std::size_t cBankSize = 48488;
constexpr std::size_t cPresetSize = 3752;
// Offset of the first program: a 32-byte header, then one 4-byte ID per parameter. It equals the
// record size below by coincidence of form, since a record is a 32-byte name followed by one
// 4-byte value per parameter.
constexpr std::size_t cProgramArea = 32 + 4 * cN;
constexpr std::size_t cRecordSize = 32 + 4 * cN;
// Valid for a bank of exactly cP programs, where it comes to 1876 + 30016 = 31892. A chunk with
// another program count has its assignments elsewhere.
constexpr std::size_t cAssignmentArea = cProgramArea + cP * cRecordSize;

// A plug-in with its settings object, made the way the plug-in makes it.
struct Instance
{
    QzFakePlugin plugin;
    // Declared after the plug-in because it is given its address: members are built in order and
    // destroyed in reverse, so the plug-in exists for the whole life of the settings object.
    QzSettingsChunk settings{cN, cP, QzFakePlugin::cMagic, &plugin, 0};

    // Returns a separate byte vector, so the result can be held and compared after further saves.
    // Emptiness is judged by the pointer and not by the size, because a save that yields no data
    // still reports a size of 1.
    QzBytes save(bool isPreset)
    {
        void* data = nullptr;
        const std::int32_t size = settings.save(&data, isPreset);
        return data != nullptr ? copyBytes(data, size) : QzBytes();
    }

    bool restore(const QzBytes& bytes, bool isPreset)
    {
        return settings.restore(bytes.data(), static_cast<std::int32_t>(bytes.size()), isPreset);
    }
};

// Three different event types, with each field that matters non-zero in at least one record, so
// swapped or dropped fields show up. The fractions 0.25 and -3.5 are exact in binary and can be
// compared bit for bit.
const QzMidiAssignment cController7 = {1, 0, 7, 0, 1, 4, 0, 0.25f, -3.5f};
const QzMidiAssignment cNoteRange = {3, 9, 36, 48, 0, 0, 0, 0.0f, 1.0f};
const QzMidiAssignment cPitchBend = {2, 15, 0, 0, 0, 0, 0, 0.0f, 0.0f};

// Spreads a record into the argument order of assign, which is also the order of the nine words in
// the saved form. Keep the two in step when a field is added.
void assignRecord(QzSettingsChunk& settings, int index, const QzMidiAssignment& r)
{
    settings.assign(index, r.eventType, r.channel, r.number, r.upperNumber, r.behaviour,
                    r.stepCount, r.stepRange, r.extra1, r.extra2);
}

TEST(SettingsChunkConstruction, DeclaresChunksAndStartsWithoutAssignmentsOrLearning)
{
    Instance instance;
    QzSettingsChunk& s = instance.settings;
    EXPECT_TRUE(instance.plugin.programsDeclaredChunks());
    EXPECT_FALSE(s.isLearning());
    EXPECT_EQ(s.getLearnTarget(), QzSettingsChunk::cNoLearnTarget);
    EXPECT_FALSE(s.getAllowNotes());
    EXPECT_FALSE(s.getAllowPitchBend());
    EXPECT_EQ(s.getMismatchMode(), 0);
    EXPECT_EQ(s.getLowestLoadableVersion(), 0);
    for (int i = 0; i < cN; ++i)
    {
        ASSERT_EQ(s.getParameterId(i), i);
        ASSERT_EQ(s.getAssignment(i).eventType, 0);
    }
    // An index outside 0 to 460 answers 0, which is also the genuine ID of parameter 0, so the
    // result alone does not tell a caller that the index was bad.
    EXPECT_EQ(s.getParameterId(-1), 0);
    EXPECT_EQ(s.getParameterId(cN), 0);
}

TEST(SettingsChunkConstruction, WithoutPluginSavesNothingAndRefusesEverything)
{
    QzSettingsChunk settings(cN, cP, QzFakePlugin::cMagic, nullptr, 0);
    // Starts as a non-null pointer on purpose: the check for null below then proves that save
    // writes the output even when there is nothing to deliver.
    void* data = &settings;
    EXPECT_EQ(settings.save(&data, false), 1);
    EXPECT_EQ(data, nullptr);

    Instance source;
    // The bank comes from a working instance, so the refusal can only be due to the missing
    // plug-in and not to bad data.
    const QzBytes bank = source.save(false);
    EXPECT_FALSE(settings.restore(bank.data(), static_cast<std::int32_t>(bank.size()), false));
}

TEST(SettingsChunkSave, BankLayoutIsLittleEndianWithIdsProgramsAndAssignments)
{
    Instance instance;
    instance.plugin.fillDistinct(0.1f);
    assignRecord(instance.settings, 300, cController7);
    // A current program other than 0 shows that saving all the programs leaves the selection where
    // it was.
    instance.plugin.setProgram(6);

    const QzBytes bank = instance.save(false);
    // Fatal on failure, because the reads below index the vector at offsets that exist only if the
    // size is right.
    ASSERT_EQ(bank.size(), cBankSize);
    EXPECT_EQ(instance.plugin.getProgram(), 6);

    // The magic's first character sits in the most significant byte.
    EXPECT_EQ(std::string(bank.begin(), bank.begin() + 4), "MYZQ");
    // Compared as raw bytes, independent of getInt32, to pin the byte order: 461 is 0x01CD, so the
    // low byte 0xCD comes first. Offset 16 is header word 4, the parameter count.
    const unsigned char countBytes[4] = {0xCD, 0x01, 0x00, 0x00}; // 461
    EXPECT_TRUE(std::equal(countBytes, countBytes + 4, bank.begin() + 16));
    // Word 1 is the version as a literal, so a changed constant is noticed here. Word 6 is the
    // size of an assignment record, nine words of 4 bytes.
    const std::int32_t header[8] = {QzFakePlugin::cMagic, 10000105, 0, 32, cN, cP, 36, 0};
    for (int w = 0; w < 8; ++w)
        EXPECT_EQ(getInt32(bank, 4 * w), header[w]) << "header word " << w;
    for (int i = 0; i < cN; ++i)
        ASSERT_EQ(getInt32(bank, 32 + 4 * i), i);

    for (int p = 0; p < cP; ++p)
    {
        const std::size_t record = cProgramArea + p * cRecordSize;
        // Read as a C string, so the comparison also needs a terminating zero directly after the
        // name.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bank[record])),
                  instance.plugin.name(p));
        for (int i = 0; i < cN; ++i)
            ASSERT_EQ(getWord(bank, record + 32 + 4 * i), floatBits(instance.plugin.values[p][i]))
                << "program " << p << " parameter " << i;
    }

    // Parameter 300 is far from both ends: its record starts at 31892 + 36 * 300 = 42692, so a
    // wrong stride or starting point would miss it.
    const std::size_t r = cAssignmentArea + 36 * 300;
    const std::uint32_t expected[9] = {1, 0, 7, 0, 1, 4, 0, floatBits(0.25f), floatBits(-3.5f)};
    for (int w = 0; w < 9; ++w)
        EXPECT_EQ(getWord(bank, r + 4 * w), expected[w]) << "assignment word " << w;
}

TEST(SettingsChunkSave, PresetHoldsTheCurrentProgramOnly)
{
    Instance instance;
    instance.plugin.fillDistinct(0.1f);
    instance.plugin.setProgram(9);

    const QzBytes preset = instance.save(true);
    ASSERT_EQ(preset.size(), cPresetSize);
    EXPECT_EQ(getInt32(preset, 16), cN);
    EXPECT_EQ(getInt32(preset, 20), 1);
    // The sole record sits at the first program position although program 9 was saved; its index
    // is not used to place it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&preset[cProgramArea])),
              instance.plugin.name(9));
    for (int i = 0; i < cN; ++i)
        ASSERT_EQ(getWord(preset, cProgramArea + 32 + 4 * i),
                  floatBits(instance.plugin.values[9][i]));
}

TEST(SettingsChunkRestore, BankRoundTripKeepsNamesValuesAssignmentsAndCurrentProgram)
{
    Instance source;
    source.plugin.fillDistinct(0.1f);
    assignRecord(source.settings, 0, cController7);
    assignRecord(source.settings, 17, cNoteRange);
    assignRecord(source.settings, 460, cPitchBend);
    const QzBytes bank = source.save(false);

    Instance target;
    target.plugin.fillDistinct(0.7f);
    // The source has no assignment for parameter 5, so this one must be gone afterwards: a bank
    // replaces assignments, including with empty ones, and does not merge them.
    assignRecord(target.settings, 5, cController7);
    target.plugin.setProgram(3);
    ASSERT_TRUE(target.restore(bank, false));

    EXPECT_EQ(target.plugin.getProgram(), 3);
    for (int p = 0; p < cP; ++p)
    {
        EXPECT_EQ(target.plugin.name(p), source.plugin.name(p));
        for (int i = 0; i < cN; ++i)
            ASSERT_EQ(floatBits(target.plugin.values[p][i]), floatBits(source.plugin.values[p][i]))
                << "program " << p << " parameter " << i;
    }
    for (int i = 0; i < cN; ++i)
        ASSERT_TRUE(
            sameAssignment(target.settings.getAssignment(i), source.settings.getAssignment(i)))
            << "assignment " << i;
    // Saving again gives identical bytes although the target is on program 3, which shows that the
    // current program is not part of a bank.
    EXPECT_EQ(target.save(false), bank);
}

TEST(SettingsChunkRestore, PresetChangesOnlyTheCurrentProgram)
{
    Instance source;
    source.plugin.fillDistinct(0.1f);
    source.plugin.setProgram(2);
    const QzBytes preset = source.save(true);
    ASSERT_EQ(preset.size(), cPresetSize);
    const QzFakePlugin::Snapshot sourceState = source.plugin.snapshot();

    Instance target;
    target.plugin.fillDistinct(0.7f);
    assignRecord(target.settings, 9, cController7);
    const QzFakePlugin::Snapshot before = target.plugin.snapshot();
    // Differs from the source's program 2, so the test can tell loading into the current program
    // from loading into the program the preset was taken from.
    target.plugin.setProgram(5);
    ASSERT_TRUE(target.restore(preset, true));

    EXPECT_EQ(target.plugin.getProgram(), 5);
    for (int p = 0; p < cP; ++p)
    {
        const QzFakePlugin::Snapshot& expected = p == 5 ? sourceState : before;
        // The expected data for program 5 is the source's program 2; the other programs are
        // compared with themselves before the restore.
        const int from = p == 5 ? 2 : p;
        EXPECT_EQ(target.plugin.name(p), expected.name(from)) << "program " << p;
        for (int i = 0; i < cN; ++i)
            ASSERT_EQ(floatBits(target.plugin.values[p][i]), floatBits(expected.values[from][i]))
                << "program " << p << " parameter " << i;
    }
    // A preset carries no assignments, so restoring one must leave the existing ones in place
    // instead of clearing them.
    EXPECT_TRUE(sameAssignment(target.settings.getAssignment(9), cController7));
}

// One combination of header fields and the object's own limit. Two limits apply: the chunk's
// version must not be below the object's lowest loadable version, and the chunk's lowest loadable
// version must not be above the running build's version.
struct VersionCase
{
    const char* what;
    std::int32_t chunkMagic;
    std::int32_t chunkVersion;
    std::int32_t chunkLowestLoadable;
    std::int32_t objectLowestLoadable;
    bool loads;
};

class SettingsChunkVersions : public testing::TestWithParam<VersionCase>
{
};

TEST_P(SettingsChunkVersions, RefusesForeignAndIncompatibleChunksWithoutChanges)
{
    const VersionCase& c = GetParam();
    // Banks and presets must pass the same header checks, so each case runs in both forms, each
    // with a new target.
    for (const bool isPreset : {false, true})
    {
        QzTestChunk stored = QzTestChunk::standard(cN, isPreset ? 1 : cP, !isPreset);
        stored.magic = c.chunkMagic;
        stored.version = c.chunkVersion;
        stored.lowestLoadableVersion = c.chunkLowestLoadable;
        // Presets are built without assignment records, so there is a record to fill in for banks
        // alone.
        if (!isPreset)
            stored.records[0] = cController7;

        Instance target;
        target.plugin.fillDistinct(0.7f);
        target.settings.setLowestLoadableVersion(c.objectLowestLoadable);
        EXPECT_EQ(target.restore(stored.bytes(), isPreset), c.loads) << c.what;
        if (!c.loads)
        {
            // Counts writes to the plug-in, so a refusal that came after part of the data was
            // applied would fail even if the values happened to match. It relies on fillDistinct
            // not being counted.
            EXPECT_EQ(target.plugin.changes, 0) << c.what;
            EXPECT_EQ(target.settings.getAssignment(0).eventType, 0) << c.what;
        }
        else
        {
            EXPECT_EQ(target.plugin.values[0][1], QzTestChunk::storedValue(0, 1)) << c.what;
        }
    }
}

constexpr std::int32_t cMagic = QzFakePlugin::cMagic;
constexpr std::int32_t cVersion = QzFakePlugin::cVersion;

// The limits are tried from both sides: equality loads, one step beyond is refused. A chunk seven
// versions newer still loads, because it declares this build as sufficient.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsChunkVersions,
    testing::Values(
        VersionCase{"foreign magic", vstFourCC('Q', 'Z', 'Y', 'N'), cVersion, 0, 0, false},
        VersionCase{"magic in the other byte order", vstFourCC('M', 'Y', 'Z', 'Q'), cVersion, 0, 0,
                    false},
        VersionCase{"chunk older than the lowest loadable", cMagic, cVersion - 1, 0, cVersion,
                    false},
        VersionCase{"chunk demands a newer build", cMagic, cVersion, cVersion + 1, 0, false},
        VersionCase{"chunk at the lowest loadable", cMagic, cVersion, 0, cVersion, true},
        VersionCase{"chunk demands exactly this build", cMagic, cVersion + 7, cVersion, 0, true},
        VersionCase{"older chunk", cMagic, 1, 0, 0, true}));

TEST(SettingsChunkRestore, FewerStoredParametersLeaveTheMissingOnesInEveryProgram)
{
    Instance target;
    target.plugin.fillDistinct(0.7f);
    const QzFakePlugin::Snapshot before = target.plugin.snapshot();
    // With 460 stored parameters a record is 32 + 1840 = 1872 bytes, not 1876. The reader has to
    // step by the chunk's own count; using its own would drift by 4 bytes per program, which is
    // why all programs are checked.
    ASSERT_TRUE(target.restore(QzTestChunk::standard(460, cP, true).bytes(), false));
    for (int p = 0; p < cP; ++p)
    {
        for (int i = 0; i < 460; ++i)
            ASSERT_EQ(target.plugin.values[p][i], QzTestChunk::storedValue(p, i));
        EXPECT_EQ(floatBits(target.plugin.values[p][460]), floatBits(before.values[p][460]));
    }
}

TEST(SettingsChunkRestore, ReversedIdsStillGiveEveryParameterItsOwnValue)
{
    QzTestChunk stored = QzTestChunk::standard(cN, cP, true);
    for (int pos = 0; pos < cN; ++pos)
    {
        // Position 0 holds ID 460 and position 460 holds ID 0. Values and assignment records are
        // both stored by position, so both have to be looked up through the ID table.
        const int id = cN - 1 - pos;
        stored.ids[pos] = id;
        for (int p = 0; p < cP; ++p)
            stored.values[p][pos] = QzTestChunk::storedValue(p, id);
        // The remainder keeps the number within the MIDI range of 0 to 127 while still varying by
        // ID; ID 460 gives 76.
        stored.records[pos] = QzMidiAssignment{1, 0, id % 128, 0, 0, 0, 0, 0.0f, 0.0f};
    }
    Instance target;
    ASSERT_TRUE(target.restore(stored.bytes(), false));
    for (int p = 0; p < cP; ++p)
        for (int i = 0; i < cN; ++i)
            ASSERT_EQ(target.plugin.values[p][i], QzTestChunk::storedValue(p, i));
    for (int i = 0; i < cN; ++i)
        ASSERT_EQ(target.settings.getAssignment(i).number, i % 128);
}

struct ProgramCountCase
{
    int storedPrograms;
    int currentProgram;
};

class SettingsChunkProgramCounts : public testing::TestWithParam<ProgramCountCase>
{
};

// Programs present on both sides are loaded and surplus ones on either side are left out. The
// assignments follow all the stored programs, so with 20 of them they start at 1876 + 20 * 1876 =
// 39396 and not at 31892.
TEST_P(SettingsChunkProgramCounts, LoadsTheStoredProgramsAndFindsAssignmentsAfterAllOfThem)
{
    const ProgramCountCase& c = GetParam();
    QzTestChunk stored = QzTestChunk::standard(cN, c.storedPrograms, true);
    // First and last parameter, so both ends of the assignment area must be found at the right
    // offset.
    stored.records[0] = cController7;
    stored.records[460] = cNoteRange;

    Instance target;
    target.plugin.fillDistinct(0.7f);
    const QzFakePlugin::Snapshot before = target.plugin.snapshot();
    target.plugin.setProgram(c.currentProgram);
    ASSERT_TRUE(target.restore(stored.bytes(), false));

    EXPECT_EQ(target.plugin.getProgram(), c.currentProgram);
    for (int p = 0; p < cP; ++p)
    {
        const bool loaded = p < c.storedPrograms;
        EXPECT_EQ(target.plugin.name(p), loaded ? stored.names[p] : before.name(p));
        for (int i = 0; i < cN; ++i)
            ASSERT_EQ(target.plugin.values[p][i],
                      loaded ? QzTestChunk::storedValue(p, i) : before.values[p][i])
                << "program " << p << " parameter " << i;
    }
    EXPECT_TRUE(sameAssignment(target.settings.getAssignment(0), cController7));
    EXPECT_TRUE(sameAssignment(target.settings.getAssignment(460), cNoteRange));
}

// Covers more programs than the plug-in has, a current program beyond the stored ones (12 with 8
// stored), an equal count with the last program selected, and a single program stored as a bank.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsChunkProgramCounts,
                         testing::Values(ProgramCountCase{20, 4}, ProgramCountCase{8, 12},
                                         ProgramCountCase{16, 15}, ProgramCountCase{1, 0}));

struct MismatchCase
{
    const char* what;
    int parameters;
    int programs;
    std::size_t trailingBytes;
    std::int32_t version;
    bool loadsInRefuseMode;
};

class SettingsChunkMismatchMode : public testing::TestWithParam<MismatchCase>
{
};

TEST_P(SettingsChunkMismatchMode, ModeOneRefusesAnyMismatchOtherModesLoad)
{
    const MismatchCase& c = GetParam();
    QzTestChunk stored = QzTestChunk::standard(c.parameters, c.programs, true);
    stored.version = c.version;
    QzBytes bytes = stored.bytes();
    // The extra zero bytes lie after a complete chunk and no header field mentions them, so they
    // can be noticed only by comparing the total size.
    bytes.resize(bytes.size() + c.trailingBytes, 0);

    for (const std::int32_t mode : {0, 1, 2})
    {
        // A new instance for each mode, since the change counter of a target that had already
        // loaded would no longer show whether this restore wrote anything.
        Instance target;
        target.settings.setMismatchMode(mode);
        const bool expected = mode != 1 || c.loadsInRefuseMode;
        EXPECT_EQ(target.restore(bytes, false), expected) << c.what << ", mode " << mode;
        EXPECT_EQ(target.plugin.changes != 0, expected) << c.what << ", mode " << mode;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsChunkMismatchMode,
    testing::Values(MismatchCase{"identical shape", cN, cP, 0, cVersion, true},
                    MismatchCase{"fewer parameters", 460, cP, 0, cVersion, false},
                    MismatchCase{"more parameters", 462, cP, 0, cVersion, false},
                    MismatchCase{"fewer programs", cN, 8, 0, cVersion, false},
                    MismatchCase{"more programs", cN, 20, 0, cVersion, false},
                    MismatchCase{"trailing bytes", cN, cP, 4, cVersion, false},
                    MismatchCase{"older version", cN, cP, 0, cVersion - 1, false},
                    MismatchCase{"newer version", cN, cP, 0, cVersion + 1, false}));

TEST(SettingsChunkRestore, StoredValuesOutsideTheRangeReachThePluginsClamping)
{
    QzTestChunk stored = QzTestChunk::standard(cN, 1, false);
    // Restore hands stored floats on unaltered and leaves the range to the plug-in. NaN is
    // expected to become 0, which matters because a NaN that got through would compare unequal to
    // everything.
    const float raw[] = {1.7f, -0.2f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    const float clamped[] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    for (int i = 0; i < 5; ++i)
        stored.values[0][i] = raw[i];

    Instance target;
    target.plugin.fillDistinct(0.7f);
    ASSERT_TRUE(target.restore(stored.bytes(), true));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(target.plugin.values[0][i], clamped[i]) << "stored " << raw[i];
}

TEST(SettingsChunkRestore, LongStoredNamesAreCutByThePlugin)
{
    QzTestChunk stored = QzTestChunk::standard(cN, 1, false);
    stored.names[0] = std::string(40, 'x');
    QzBytes bytes = stored.bytes();
    // Fills the whole 32-byte name field, leaving no terminating zero in it; the reader must not
    // depend on one. The plug-in then keeps 23 characters.
    std::fill(bytes.begin() + cProgramArea, bytes.begin() + cProgramArea + 32, 'y');

    Instance target;
    ASSERT_TRUE(target.restore(bytes, true));
    EXPECT_EQ(target.plugin.name(0), std::string(23, 'y'));
}

TEST(SettingsChunkIds, ChunksMapToParametersByIdNotByPosition)
{
    Instance target;
    target.plugin.fillDistinct(0.7f);
    // Parameters 0 and 1 swap IDs, and parameter 2 gets an ID that the standard chunk does not
    // contain.
    target.settings.setParameterId(0, 1);
    target.settings.setParameterId(1, 0);
    target.settings.setParameterId(2, 5000);
    // Indexes just outside the range are ignored. The search for 77 below still finds parameter
    // 77, so neither call stored its ID anywhere earlier.
    target.settings.setParameterId(cN, 77);
    target.settings.setParameterId(-1, 77);
    EXPECT_EQ(target.settings.getParameterId(2), 5000);
    // With a null table the search runs over the object's own IDs; otherwise over the given number
    // of table entries. It returns a position, or -1 if the ID is absent, as for 7 when only the
    // first two entries are searched.
    EXPECT_EQ(target.settings.findParameterId(5000, 0, nullptr), 2);
    EXPECT_EQ(target.settings.findParameterId(2, 0, nullptr), -1);
    EXPECT_EQ(target.settings.findParameterId(77, 0, nullptr), 77);
    const std::int32_t table[] = {9, 8, 7};
    EXPECT_EQ(target.settings.findParameterId(7, 3, table), 2);
    EXPECT_EQ(target.settings.findParameterId(7, 2, table), -1);

    const float before2 = target.plugin.values[0][2];
    ASSERT_TRUE(target.restore(QzTestChunk::standard(cN, 1, false).bytes(), true));
    // Parameter 0 now has ID 1, which the chunk stores at position 1, so it receives that value.
    // Parameter 2 finds no ID 5000 and keeps what it had.
    EXPECT_EQ(target.plugin.values[0][0], QzTestChunk::storedValue(0, 1));
    EXPECT_EQ(target.plugin.values[0][1], QzTestChunk::storedValue(0, 0));
    EXPECT_EQ(target.plugin.values[0][2], before2);
    EXPECT_EQ(target.plugin.values[0][3], QzTestChunk::storedValue(0, 3));

    // An ID stored twice maps to its first position; the ID it displaced is missing.
    QzTestChunk duplicate = QzTestChunk::standard(cN, 1, false);
    duplicate.ids[400] = 3;
    duplicate.values[0][400] = 0.875f;
    // Taken after the first restore, which already gave parameter 400 a value; the second must
    // leave that value alone, as ID 400 no longer occurs in the chunk.
    const float before400 = target.plugin.values[0][400];
    ASSERT_TRUE(target.restore(duplicate.bytes(), true));
    EXPECT_EQ(target.plugin.values[0][3], QzTestChunk::storedValue(0, 3));
    EXPECT_EQ(target.plugin.values[0][400], before400);

    // Saving writes the assigned IDs and not the positions, and loading chunks with other ID
    // tables has not changed them.
    const QzBytes saved = target.save(true);
    EXPECT_EQ(getInt32(saved, 32 + 0), 1);
    EXPECT_EQ(getInt32(saved, 32 + 4), 0);
    EXPECT_EQ(getInt32(saved, 32 + 8), 5000);
}

} // namespace
