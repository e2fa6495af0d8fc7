// The standard VST 2 bank (.fxb) and program (.fxp) files in their opaque-chunk
// forms: big-endian headers around the plug-in's own settings chunk, which is
// stored untouched. Parsing validates every field and size before anything
// is used and reports a refusal as one line of text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace QzVstFile
{

constexpr std::size_t cBankHeaderSize = 160;
constexpr std::size_t cProgramHeaderSize = 60;
constexpr std::size_t cProgramNameSize = 28;
// No settings chunk of a real plug-in comes near this; it keeps a wrong path
// (a recording, a disk image) from being read whole.
constexpr std::size_t cMaxFileSize = 64u << 20;

struct Bank
{
    std::int32_t fxId = 0;
    std::int32_t fxVersion = 0;
    std::int32_t numPrograms = 0;
    // -1 when the file (version 1) does not say.
    std::int32_t currentProgram = -1;
    std::vector<std::uint8_t> chunk;
};

struct Program
{
    std::int32_t fxId = 0;
    std::int32_t fxVersion = 0;
    std::int32_t numParams = 0;
    // At most 27 characters; longer names are cut when encoded.
    std::string name;
    std::vector<std::uint8_t> chunk;
};

// Version 2 bank with the current program.
std::vector<std::uint8_t> encodeBank(const Bank& bank);
std::vector<std::uint8_t> encodeProgram(const Program& program);

// On success fill the record and return true; otherwise return false with a
// reason (no file name, no trailing full stop) in error and leave the record
// unchanged. expectedFxId is the unique ID of the plug-in that will load it.
bool parseBank(const std::uint8_t* data, std::size_t size, std::int32_t expectedFxId, Bank& bank,
               std::string& error);
bool parseProgram(const std::uint8_t* data, std::size_t size, std::int32_t expectedFxId,
                  Program& program, std::string& error);

// A four-character ID as text: 'QZYM', or hexadecimal when not printable.
std::string idToText(std::int32_t id);

} // namespace QzVstFile
