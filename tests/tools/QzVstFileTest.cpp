/*
 * Checks bank and program files in both directions: a sample record is encoded, its bytes are
 * inspected at fixed offsets, and the same bytes are parsed back. The offsets are read with a
 * helper of the test's own, so a mistake shared by encoder and parser does not cancel out.
 * Refusals start from a valid file, damage it, and look for a fragment of the error text.
 */
#include "QzVstFile.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

constexpr std::int32_t cQzym = 0x515A594D; // 'QZYM'

// The bytes run 3, 10, 17 and so on. As 7 is odd, 256 values pass before the pattern repeats, so a
// shifted or swapped byte shows up.
std::vector<std::uint8_t> sampleChunk(std::size_t size)
{
    std::vector<std::uint8_t> chunk(size);
    for (std::size_t i = 0; i < size; ++i)
        chunk[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return chunk;
}

// The header fields all differ, so two of them exchanged would be noticed. The current program
// must stay below numPrograms for the bank to be valid.
QzVstFile::Bank sampleBank()
{
    QzVstFile::Bank bank;
    bank.fxId = cQzym;
    bank.fxVersion = 10000105;
    bank.numPrograms = 16;
    bank.currentProgram = 3;
    bank.chunk = sampleChunk(1000);
    return bank;
}

// Overwrites four bytes in place; at + 3 must lie inside the vector.
void putU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v)
{
    bytes[at] = static_cast<std::uint8_t>(v >> 24);
    bytes[at + 1] = static_cast<std::uint8_t>(v >> 16);
    bytes[at + 2] = static_cast<std::uint8_t>(v >> 8);
    bytes[at + 3] = static_cast<std::uint8_t>(v);
}

std::uint32_t getU32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    // Each byte is widened first, since a byte of 0x80 or more shifted by 24 would not fit a
    // signed int.
    return (std::uint32_t(bytes[at]) << 24) | (std::uint32_t(bytes[at + 1]) << 16) |
           (std::uint32_t(bytes[at + 2]) << 8) | std::uint32_t(bytes[at + 3]);
}

TEST(QzVstFile, BankHeaderIsBigEndianAndRoundTrips)
{
    const QzVstFile::Bank bank = sampleBank();
    const std::vector<std::uint8_t> bytes = QzVstFile::encodeBank(bank);
    // The header takes 160 bytes, the last four of them being the chunk size at 156.
    ASSERT_EQ(bytes.size(), 160u + 1000u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "CcnK");
    // The byte count leaves out the magic and itself: 1160 - 8 = 1152.
    EXPECT_EQ(getU32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "FBCh");
    EXPECT_EQ(getU32(bytes, 12), 2u);
    EXPECT_EQ(std::string(bytes.begin() + 16, bytes.begin() + 20), "QZYM");
    EXPECT_EQ(getU32(bytes, 20), 10000105u);
    EXPECT_EQ(getU32(bytes, 24), 16u);
    EXPECT_EQ(getU32(bytes, 28), 3u);
    // ASSERT stops at the first wrong byte instead of reporting up to 124 of them.
    for (std::size_t i = 32; i < 156; ++i)
        ASSERT_EQ(bytes[i], 0) << "reserved byte " << i;
    EXPECT_EQ(getU32(bytes, 156), 1000u);

    QzVstFile::Bank parsed;
    std::string error;
    ASSERT_TRUE(QzVstFile::parseBank(bytes.data(), bytes.size(), cQzym, parsed, error)) << error;
    EXPECT_EQ(parsed.fxVersion, bank.fxVersion);
    EXPECT_EQ(parsed.numPrograms, 16);
    EXPECT_EQ(parsed.currentProgram, 3);
    EXPECT_EQ(parsed.chunk, bank.chunk);

    // Version 1 has no current program.
    std::vector<std::uint8_t> version1 = bytes;
    // The bytes at 28 still hold 3, so the -1 shows that the parser does not read them for this
    // version.
    putU32(version1, 12, 1);
    ASSERT_TRUE(QzVstFile::parseBank(version1.data(), version1.size(), cQzym, parsed, error));
    EXPECT_EQ(parsed.currentProgram, -1);
}

TEST(QzVstFile, ProgramHeaderRoundTripsWithItsName)
{
    QzVstFile::Program program;
    program.fxId = cQzym;
    program.fxVersion = 10000105;
    program.numParams = 461;
    // The first 27 characters, "A name much longer than the", are what must come back.
    program.name = "A name much longer than the field holds";
    program.chunk = sampleChunk(3752);
    const std::vector<std::uint8_t> bytes = QzVstFile::encodeProgram(program);
    // The name field fills bytes 28 to 55, and the chunk size at 56 completes the 60 bytes of
    // header.
    ASSERT_EQ(bytes.size(), 60u + 3752u);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "FPCh");
    EXPECT_EQ(getU32(bytes, 12), 1u);
    EXPECT_EQ(getU32(bytes, 24), 461u);
    EXPECT_EQ(bytes[28 + 27], 0) << "the name field stays terminated";
    EXPECT_EQ(getU32(bytes, 56), 3752u);

    QzVstFile::Program parsed;
    std::string error;
    ASSERT_TRUE(QzVstFile::parseProgram(bytes.data(), bytes.size(), cQzym, parsed, error)) << error;
    EXPECT_EQ(parsed.name, program.name.substr(0, 27));
    EXPECT_EQ(parsed.numParams, 461);
    EXPECT_EQ(parsed.chunk, program.chunk);
}

TEST(QzVstFile, RefusesBrokenOrForeignBanksAndKeepsTheRecord)
{
    const std::vector<std::uint8_t> good = QzVstFile::encodeBank(sampleBank());
    struct Case
    {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        const char* message;
    };
    // Offsets are those of the bank header: 8 form, 12 version, 16 plug-in ID, 24 program count,
    // 28 current program, 156 chunk size. Programs count from 0, so 16 is one past the last of 16.
    // The chunk size is read as signed, which turns 0xFFFFFFFF into -1.
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }, "too short"},
        {"seven bytes", [](auto& b) { b.resize(7); }, "too short"},
        {"other magic", [](auto& b) { b[0] = 'X'; }, "does not begin with 'CcnK'"},
        {"header cut", [](auto& b) { b.resize(100); }, "truncated"},
        {"chunk cut", [](auto& b) { b.pop_back(); }, "truncated"},
        {"trailing byte", [](auto& b) { b.push_back(0); }, "after the end"},
        {"plain parameter bank", [](auto& b) { putU32(b, 8, 0x4678426B); }, "plain parameter"},
        {"program form", [](auto& b) { putU32(b, 8, 0x46504368); }, "is a program file"},
        {"unknown form", [](auto& b) { putU32(b, 8, 0x41424344); }, "unknown form 'ABCD'"},
        {"foreign plug-in", [](auto& b) { putU32(b, 16, 0x41424344); },
         "another plug-in (ID 'ABCD'"},
        {"version 3", [](auto& b) { putU32(b, 12, 3); }, "unsupported bank version 3"},
        {"no programs", [](auto& b) { putU32(b, 24, 0); }, "counts 0 programs"},
        {"current beyond", [](auto& b) { putU32(b, 28, 16); }, "current program 16"},
        {"chunk size", [](auto& b) { putU32(b, 156, 999); }, "chunk size 999"},
        {"negative chunk", [](auto& b) { putU32(b, 156, 0xFFFFFFFF); }, "chunk size -1"},
        {"byte count and data shortened together",
         [](auto& b)
         {
             // The byte count is corrected to the new size, 1150 - 8 = 1142, so it agrees with the
             // file. What remains wrong is the chunk size: 1000 stated, 990 present.
             b.resize(b.size() - 10);
             putU32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
         },
         "chunk size 1000"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::uint8_t> bytes = good;
        c.damage(bytes);
        QzVstFile::Bank parsed;
        // The sample bank has 16 programs, so 77 survives only if a failed parse leaves the
        // caller's record untouched.
        parsed.numPrograms = 77;
        std::string error;
        EXPECT_FALSE(QzVstFile::parseBank(bytes.data(), bytes.size(), cQzym, parsed, error))
            << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(parsed.numPrograms, 77) << c.what;
        EXPECT_TRUE(parsed.chunk.empty()) << c.what;
    }
}

TEST(QzVstFile, RefusesABankAsProgramAndAnOversizedFile)
{
    const std::vector<std::uint8_t> bank = QzVstFile::encodeBank(sampleBank());
    QzVstFile::Program program;
    std::string error;
    EXPECT_FALSE(QzVstFile::parseProgram(bank.data(), bank.size(), cQzym, program, error));
    EXPECT_NE(error.find("is a bank file"), std::string::npos) << error;

    std::vector<std::uint8_t> huge = bank;
    // One byte over the limit. The added zeros also contradict the byte count, so the "too large"
    // message shows that the size is checked first.
    huge.resize(QzVstFile::cMaxFileSize + 1);
    QzVstFile::Bank parsed;
    EXPECT_FALSE(QzVstFile::parseBank(huge.data(), huge.size(), cQzym, parsed, error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

TEST(QzVstFile, IdsAsText)
{
    // Printable IDs are shown as quoted characters, others as eight hex digits.
    EXPECT_EQ(QzVstFile::idToText(cQzym), "'QZYM'");
    EXPECT_EQ(QzVstFile::idToText(0x01020304), "0x01020304");
}

} // namespace
