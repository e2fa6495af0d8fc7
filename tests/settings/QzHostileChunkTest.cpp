// Chunks come from song files the plug-in did not write: whatever their
// header claims, restore reads only inside the given size, and a chunk it
// refuses changes no program, parameter or assignment.
#include "QzFakePlugin.h"
#include "QzSettingsChunk.h"
#include "QzTestChunk.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace
{

constexpr int cN = QzFakePlugin::cParameterCount;
constexpr int cP = QzFakePlugin::cProgramCount;
constexpr std::int32_t cMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t cMin = std::numeric_limits<std::int32_t>::min();

const QzMidiAssignment cTargetAssignment = {1, 3, 64, 0, 0, 0, 0, 0.5f, 0.5f};

class HostileChunk : public testing::Test
{
protected:
    // Saves a bank and a preset from the source, then gives the target different values, so that
    // data leaking from a refused chunk shows. fillDistinct writes the arrays directly and
    // setProgram is not counted, so target.changes is still 0 when a test starts.
    void SetUp() override
    {
        source.fillDistinct(0.1f);
        sourceSettings.assign(4, 3, 0, 36, 48, 0, 0, 0, 1.0f, 2.0f);
        void* data = nullptr;
        std::int32_t size = sourceSettings.save(&data, false);
        // The bytes are copied before the second save, which overwrites the data pointer.
        bank = copyBytes(data, size);
        size = sourceSettings.save(&data, true);
        preset = copyBytes(data, size);

        target.fillDistinct(0.7f);
        // A program other than 0 makes a reset of the current program visible in expectUnchanged.
        target.setProgram(11);
        targetSettings.assign(2, cTargetAssignment.eventType, cTargetAssignment.channel,
                              cTargetAssignment.number, 0, 0, 0, 0, 0.5f, 0.5f);
        before = target.snapshot();
    }

    bool restoreExactly(const unsigned char* data, std::size_t size, bool isPreset)
    {
        // A buffer of exactly this size, so that the sanitizers see any read beyond it.
        std::unique_ptr<unsigned char[]> copy(new unsigned char[size > 0 ? size : 1]);
        std::copy(data, data + size, copy.get());
        return targetSettings.restore(copy.get(), static_cast<std::int32_t>(size), isPreset);
    }

    // Compares the target with the state at the end of SetUp. The change counter also catches a
    // write that happened to store an equal value, which the snapshot comparison would miss.
    void expectUnchanged(const std::string& what)
    {
        EXPECT_EQ(target.changes, 0) << what;
        EXPECT_EQ(target.getProgram(), 11) << what;
        const QzFakePlugin::Snapshot now = target.snapshot();
        EXPECT_TRUE(now.names == before.names && now.values == before.values) << what;
        for (int i = 0; i < cN; ++i)
        {
            // SetUp assigned only parameter 2; the other records must still be all zero.
            const QzMidiAssignment expected =
                i == 2 ? cTargetAssignment : QzMidiAssignment{0, 0, 0, 0, 0, 0, 0, 0, 0};
            ASSERT_TRUE(sameAssignment(targetSettings.getAssignment(i), expected))
                << what << ": assignment " << i;
        }
    }

    QzFakePlugin source;
    QzSettingsChunk sourceSettings{cN, cP, QzFakePlugin::cMagic, &source, 0};
    QzFakePlugin target;
    QzSettingsChunk targetSettings{cN, cP, QzFakePlugin::cMagic, &target, 0};
    QzBytes bank;
    QzBytes preset;
    QzFakePlugin::Snapshot before;
};

// Cuts the chunk to each length from 0 up to one byte short of complete. Inside the loop only the
// cheap change counter is checked; the comparison of all programs and assignments follows once per
// chunk kind.
TEST_F(HostileChunk, TruncatedAtEveryLengthIsRefusedUntilComplete)
{
    for (const bool isPreset : {false, true})
    {
        const QzBytes& chunk = isPreset ? preset : bank;
        for (std::size_t length = 0; length < chunk.size(); ++length)
        {
            ASSERT_FALSE(restoreExactly(chunk.data(), length, isPreset))
                << (isPreset ? "preset" : "bank") << " cut to " << length;
            ASSERT_EQ(target.changes, 0) << "cut to " << length;
        }
        expectUnchanged(isPreset ? "truncated preset" : "truncated bank");
    }
    // The complete bank must load, which shows that the refusals above came from the missing bytes
    // and not from a chunk that was wrong anyway.
    EXPECT_TRUE(restoreExactly(bank.data(), bank.size(), false));
    EXPECT_EQ(target.snapshot().values, source.snapshot().values);
}

TEST_F(HostileChunk, NullDataAndNegativeSizesAreRefused)
{
    // The size is that of a valid bank, so only the null pointer can be the reason for the
    // refusal.
    EXPECT_FALSE(targetSettings.restore(nullptr, static_cast<std::int32_t>(bank.size()), false));
    for (const std::int32_t size : {-1, -48488, cMin})
    {
        EXPECT_FALSE(targetSettings.restore(bank.data(), size, false));
        EXPECT_FALSE(targetSettings.restore(preset.data(), size, true));
    }
    expectUnchanged("null data or negative size");
}

// One header field to overwrite: offset is its byte position in the chunk. The cases use 12 for
// the header size, 16 for the parameter count, 20 for the program count and 24 for the size of an
// assignment record.
struct HeaderCase
{
    const char* what;
    std::size_t offset;
    std::int32_t value;
};

class HostileHeader : public HostileChunk, public testing::WithParamInterface<HeaderCase>
{
};

TEST_P(HostileHeader, IsRefusedWithoutChangesInBankAndPreset)
{
    const HeaderCase& c = GetParam();
    for (const bool isPreset : {false, true})
    {
        // A preset has no assignment records and reads only its first program.
        if (isPreset && (c.offset == 24 || (c.offset == 20 && c.value > 0)))
            continue;
        // Each round patches a new copy, so exactly one field differs from a chunk that would
        // load.
        QzBytes chunk = isPreset ? preset : bank;
        putInt32(chunk, c.offset, c.value);
        EXPECT_FALSE(restoreExactly(chunk.data(), chunk.size(), isPreset))
            << c.what << (isPreset ? " in a preset" : " in a bank");
    }
    expectUnchanged(c.what);
}

// The wrapping cases aim at size sums done in 32 bits. An ID takes 4 bytes, so 0x40000000
// parameters need 2^32 bytes, which wraps to 0, and 0x40000008 wraps to 32; both would seem to
// fit. 461 records of 0x10000000 bytes wrap to a negative total. Smaller lies matter too: 37-byte
// records need just 461 bytes more than the chunk has.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileHeader,
    testing::Values(
        HeaderCase{"header size 0", 12, 0}, HeaderCase{"header size 31", 12, 31},
        HeaderCase{"header size 33 shifts every table beyond the end", 12, 33},
        HeaderCase{"negative header size", 12, -32}, HeaderCase{"header size minimum", 12, cMin},
        HeaderCase{"header size maximum", 12, cMax},
        HeaderCase{"header size of the whole chunk", 12, 48488}, HeaderCase{"no parameters", 16, 0},
        HeaderCase{"negative parameters", 16, -1}, HeaderCase{"parameter count minimum", 16, cMin},
        HeaderCase{"parameter count maximum", 16, cMax},
        HeaderCase{"parameters whose ID table wraps to 0 bytes in 32 bits", 16, 0x40000000},
        HeaderCase{"parameters whose ID table wraps to 32 bytes in 32 bits", 16, 0x40000008},
        HeaderCase{"one parameter more than stored", 16, 462},
        HeaderCase{"parameters filling the chunk with IDs", 16, 48488 / 4},
        HeaderCase{"no programs", 20, 0}, HeaderCase{"negative programs", 20, -1},
        HeaderCase{"program count minimum", 20, cMin},
        HeaderCase{"program count maximum", 20, cMax},
        HeaderCase{"programs whose size wraps in 32 bits", 20, 0x08000000},
        HeaderCase{"negative record size", 24, -1}, HeaderCase{"record size minimum", 24, cMin},
        HeaderCase{"record size maximum", 24, cMax},
        HeaderCase{"record size whose total wraps negative in 32 bits", 24, 0x10000000},
        HeaderCase{"record size 37 without the bytes", 24, 37},
        HeaderCase{"record size 1000 without the bytes", 24, 1000}));

TEST_F(HostileChunk, ExtraProgramsInABankNeedTheirBytes)
{
    QzBytes chunk = bank;
    // A program takes 32 + 4 * 461 = 1876 bytes. The 17th could be read from the assignment
    // records that follow the 16 programs, so the check must cover the total of all tables.
    putInt32(chunk, 20, 17);
    EXPECT_FALSE(restoreExactly(chunk.data(), chunk.size(), false));
    expectUnchanged("17 programs in the bytes of 16");

    // A preset reads only its first program, whatever the count claims.
    chunk = preset;
    // The same count that makes a bank fail is accepted here, which is why HostileHeader skips
    // positive program counts for presets.
    putInt32(chunk, 20, cMax);
    EXPECT_TRUE(restoreExactly(chunk.data(), chunk.size(), true));
}

struct RecordSizeCase
{
    std::int32_t recordSize;
};

class StoredRecordSize : public testing::TestWithParam<RecordSizeCase>
{
};

// Stored records of any size are read at steps of that size; each gives its
// first min(size, 36) bytes and the remaining fields are zero.
TEST_P(StoredRecordSize, CopiesTheCommonBytesAndStepsByTheStoredSize)
{
    const std::int32_t size = GetParam().recordSize;
    QzTestChunk stored = QzTestChunk::standard(cN, cP, true);
    // Must be set before bytes() is called, as it decides how the records are laid out.
    stored.recordSize = size;
    // The values vary from record to record, so a wrong step size shows as a mismatch. Negative
    // numbers fill the high bytes too, which matters where a word is cut.
    for (int i = 0; i < cN; ++i)
        stored.records[i] = QzMidiAssignment{1 + i % 3,
                                             i % 16,
                                             i % 128,
                                             127 - i % 128,
                                             i % 4,
                                             i + 2,
                                             -i,
                                             0.25f * static_cast<float>(i),
                                             -1.0f - static_cast<float>(i)};
    const QzBytes bytes = stored.bytes();
    // Header, ID table, programs and records add up to 32 + 1844 + 30016 + 461 * size; with
    // 36-byte records that is 48488.
    ASSERT_EQ(bytes.size(), 32 + 4 * cN + cP * (32 + 4 * cN) + cN * static_cast<std::size_t>(size));

    QzFakePlugin plugin;
    QzSettingsChunk settings(cN, cP, QzFakePlugin::cMagic, &plugin, 0);
    // Gives parameter 0 an assignment before the restore. With record size 0 nothing is copied
    // over it, so the test passes only if restore clears old records.
    settings.assign(0, 1, 0, 5, 0, 0, 0, 0, 0, 0);
    std::unique_ptr<unsigned char[]> exact(new unsigned char[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    ASSERT_TRUE(settings.restore(exact.get(), static_cast<std::int32_t>(bytes.size()), false));

    // A record in memory is nine 4-byte words, so bytes past 36 are skipped.
    const int copied = std::min(size, 36);
    for (int i = 0; i < cN; ++i)
    {
        const QzMidiAssignment& s = stored.records[i];
        const std::uint32_t words[9] = {static_cast<std::uint32_t>(s.eventType),
                                        static_cast<std::uint32_t>(s.channel),
                                        static_cast<std::uint32_t>(s.number),
                                        static_cast<std::uint32_t>(s.upperNumber),
                                        static_cast<std::uint32_t>(s.behaviour),
                                        static_cast<std::uint32_t>(s.stepCount),
                                        static_cast<std::uint32_t>(s.stepRange),
                                        floatBits(s.extra1),
                                        floatBits(s.extra2)};
        std::uint32_t expected[9];
        for (int w = 0; w < 9; ++w)
        {
            // Little-endian: a partly copied word keeps its low bytes.
            const int bytesOfWord = std::max(0, std::min(4, copied - 4 * w));
            // With size 35, word 8 gets 35 - 32 = 3 bytes and the mask is 0xFFFFFF; with 0 bytes
            // the mask is 0. A full word is handled apart because shifting a 32-bit value by 32 is
            // undefined.
            expected[w] = bytesOfWord == 4 ? words[w] : words[w] & ((1u << (8 * bytesOfWord)) - 1u);
        }
        // Both sides are compared as raw words, so float fields must match bit for bit, even when
        // a cut leaves an odd pattern.
        const QzMidiAssignment r = settings.getAssignment(i);
        const std::uint32_t actual[9] = {static_cast<std::uint32_t>(r.eventType),
                                         static_cast<std::uint32_t>(r.channel),
                                         static_cast<std::uint32_t>(r.number),
                                         static_cast<std::uint32_t>(r.upperNumber),
                                         static_cast<std::uint32_t>(r.behaviour),
                                         static_cast<std::uint32_t>(r.stepCount),
                                         static_cast<std::uint32_t>(r.stepRange),
                                         floatBits(r.extra1),
                                         floatBits(r.extra2)};
        for (int w = 0; w < 9; ++w)
            ASSERT_EQ(actual[w], expected[w])
                << "record size " << size << ", record " << i << ", word " << w;
    }
}

// 35 and 37 lie on either side of the full 36 bytes, 0 and 4 leave most fields zero, and 1000
// tests large steps.
INSTANTIATE_TEST_SUITE_P(Cases, StoredRecordSize,
                         testing::Values(RecordSizeCase{0}, RecordSizeCase{4}, RecordSizeCase{35},
                                         RecordSizeCase{36}, RecordSizeCase{37},
                                         RecordSizeCase{1000}));

TEST(HostileAssignments, AbsurdStoredRecordsMapWithoutOverflow)
{
    // Records as a hostile bank may carry them: extreme numbers and counts.
    QzTestChunk stored = QzTestChunk::standard(cN, cP, true);
    stored.records[0] = {1, 0, 7, 0, 1, cMax, cMax, 0, 0};  // controller steps
    stored.records[1] = {3, 0, 60, 0, 1, cMax, cMin, 0, 0}; // note steps
    stored.records[2] = {3, 0, cMin, cMax, 0, 0, 0, 0, 0};  // huge note range
    stored.records[3] = {3, 0, 60, 60, 0, 0, 0, 0, 0};      // range of one note
    stored.records[4] = {2, 0, 0, 0, 1, cMin, 1, 0, 0};     // pitch bend, 1 level
    QzFakePlugin plugin;
    QzSettingsChunk settings(cN, cP, QzFakePlugin::cMagic, &plugin, 0);
    const QzBytes bytes = stored.bytes();
    ASSERT_TRUE(settings.restore(bytes.data(), static_cast<std::int32_t>(bytes.size()), false));
    settings.setAllowNotes(true);
    settings.setAllowPitchBend(true);
    // Set after the restore, which loads the programs and would overwrite it. Parameter 1 has to
    // start at the top for its next note step to wrap.
    plugin.values[0][1] = 1.0f;

    VstMidiEvent midi[3] = {};
    // Controller 7 at its maximum, a note-on for note 60 and a full pitch bend, all on channel 0,
    // to match the records above.
    const unsigned char messages[3][3] = {{0xB0, 7, 127}, {0x90, 60, 100}, {0xE0, 127, 127}};
    VstEventBlock<3> block{};
    block.numEvents = 3;
    for (int e = 0; e < 3; ++e)
    {
        midi[e].type = kVstMidiType;
        midi[e].byteSize = sizeof(VstMidiEvent);
        for (int b = 0; b < 3; ++b)
            midi[e].midiData[b] = static_cast<char>(messages[e][b]);
        // The block holds only pointers into midi, so midi must live until processMidiEvents
        // returns.
        block.events[e] = reinterpret_cast<VstEvent*>(&midi[e]);
    }
    settings.processMidiEvents(block.asVstEvents());

    EXPECT_FLOAT_EQ(plugin.values[0][0], 1.0f);
    // At the top of 2^31 - 1 steps the next note-on wraps to the bottom.
    EXPECT_LT(plugin.values[0][1], 1e-6f);
    // The range spans 2^32 - 1, more than a 32-bit int holds, so the expected value is computed in
    // double; it is about 0.5.
    EXPECT_FLOAT_EQ(plugin.values[0][2], static_cast<float>((60.0 - cMin) / (double(cMax) - cMin)));
    // Lower and upper note are equal, so dividing by the width of the range would be 0/0; the
    // expected result is 0.
    EXPECT_EQ(plugin.values[0][3], 0.0f);
    EXPECT_EQ(plugin.values[0][4], 0.0f);
}

} // namespace
