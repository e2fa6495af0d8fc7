/*
 * Converts VST bank and program files to and from records in memory, for the forms that carry the
 * settings as one opaque chunk. Both encoders start with encodeHead and append their own fields
 * and the chunk. Both parsers start with checkFrame, which proves the sizes that their later reads
 * at fixed offsets rely on. A parser fills the caller's record only after its last check, so a
 * refused file leaves the record as it was. Error texts begin with a verb, for the caller to put
 * the file's name in front.
 */
#include "QzVstFile.h"

#include <cstdio>

namespace QzVstFile
{
namespace
{

// Packs four characters with the first in the highest byte, so that putU32 writes them in reading
// order: 'CcnK' is 0x43636E4B. The step through unsigned char keeps a negative char from filling
// the higher bytes with ones.
constexpr std::uint32_t fourCC(char a, char b, char c, char d)
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d));
}

constexpr std::uint32_t cChunkMagic = fourCC('C', 'c', 'n', 'K');
constexpr std::uint32_t cBankChunkMagic = fourCC('F', 'B', 'C', 'h');
constexpr std::uint32_t cBankParamsMagic = fourCC('F', 'x', 'B', 'k');
constexpr std::uint32_t cProgramChunkMagic = fourCC('F', 'P', 'C', 'h');
constexpr std::uint32_t cProgramParamsMagic = fourCC('F', 'x', 'C', 'k');

// Bank: 8 fields of 4 bytes, 124 reserved bytes, then the chunk size.
constexpr std::size_t cBankFutureOffset = 32;
// Written as zeros and skipped when read.
constexpr std::size_t cBankFutureSize = 124;
// Program: 7 fields of 4 bytes, the name, then the chunk size.
constexpr std::size_t cProgramNameOffset = 28;

// Numbers are stored with the highest byte first on every machine: 160 is written as 00 00 00 A0.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void putI32(std::vector<std::uint8_t>& out, std::int32_t v)
{
    putU32(out, static_cast<std::uint32_t>(v));
}

// The fields both forms begin with: the outer magic, the byte count after
// it, the form, its version, the plug-in's ID and version, and the number of
// programs (bank) or parameters (program). Reserves room for the rest.
std::vector<std::uint8_t> encodeHead(std::size_t headerSize, std::size_t chunkSize,
                                     std::uint32_t formMagic, std::int32_t version,
                                     std::int32_t fxId, std::int32_t fxVersion, std::int32_t count)
{
    std::vector<std::uint8_t> out;
    out.reserve(headerSize + chunkSize);
    putU32(out, cChunkMagic);
    // The count leaves out the magic and itself, 8 bytes in all. A bank header is 160 bytes, so a
    // chunk of 1000 gives 1152 for a file of 1160.
    putU32(out, static_cast<std::uint32_t>(headerSize - 8 + chunkSize));
    putU32(out, formMagic);
    putI32(out, version);
    putI32(out, fxId);
    putI32(out, fxVersion);
    putI32(out, count);
    return out;
}

// Reads 4 bytes without a bounds check, so the caller must have tested the size. Each byte is
// widened before its shift, as a byte of 0x80 or more moved up 24 bits does not fit a signed int.
std::uint32_t getU32(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

std::int32_t getI32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(getU32(p));
}

std::string sizeText(std::size_t n)
{
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

// Checks shared by both forms: the outer magic, the byte count after it
// against the real size, the form, the plug-in ID and the chunk size. The
// header size is the form's fixed part, including the chunk size field.
bool checkFrame(const std::uint8_t* data, std::size_t size, std::size_t headerSize,
                std::uint32_t formMagic, std::int32_t expectedFxId, const char* formName,
                std::string& error)
{
    // Needed before the magic is read. A file of 8 to 11 bytes with the right magic passes here
    // and is called truncated below.
    if (data == nullptr || size < 8)
    {
        error = "is not a VST " + std::string(formName) + " file: " + sizeText(size) +
                " is too short for a header";
        return false;
    }
    if (getU32(data) != cChunkMagic)
    {
        error = "is not a VST bank or program file (it does not begin with 'CcnK')";
        return false;
    }
    if (size > cMaxFileSize)
    {
        error =
            "is too large for a VST " + std::string(formName) + " file (" + sizeText(size) + ")";
        return false;
    }
    // The form field ends at byte 12, so this must come before it is read.
    if (size < 12)
    {
        error = "is truncated: " + sizeText(size) + " end inside the header";
        return false;
    }
    const std::uint32_t form = getU32(data + 8);
    // Tested before the header size, so that a program given as a bank is named as such and not
    // called truncated. The known mix-ups get their own advice; anything else is shown by its four
    // characters or in hex.
    if (form != formMagic)
    {
        if (formMagic == cBankChunkMagic && form == cBankParamsMagic)
            error = "holds a bank of plain parameter values; only banks with a settings chunk "
                    "(FBCh) are supported";
        else if (formMagic == cProgramChunkMagic && form == cProgramParamsMagic)
            error = "holds a program of plain parameter values; only programs with a settings "
                    "chunk (FPCh) are supported";
        else if (formMagic == cBankChunkMagic &&
                 (form == cProgramChunkMagic || form == cProgramParamsMagic))
            error = "is a program file, not a bank (load it with --preset)";
        else if (formMagic == cProgramChunkMagic &&
                 (form == cBankChunkMagic || form == cBankParamsMagic))
            error = "is a bank file, not a program (load it with --bank)";
        else
            error = "has an unknown form " + idToText(static_cast<std::int32_t>(form)) +
                    " (expected " + idToText(static_cast<std::int32_t>(formMagic)) + ")";
        return false;
    }
    // From here on the whole header is present, which the reads of the ID and the chunk size below
    // need.
    if (size < headerSize)
    {
        error = "is truncated: " + sizeText(size) + ", the " + formName + " header alone needs " +
                sizeText(headerSize);
        return false;
    }
    // Held in 64 bits so that adding 8 cannot wrap for a count near the 32-bit limit.
    const std::uint64_t byteSize = getU32(data + 4);
    if (byteSize + 8 > size)
    {
        error = "is truncated: its header counts " + sizeText(byteSize + 8) + ", the file has " +
                sizeText(size);
        return false;
    }
    if (byteSize + 8 < size)
    {
        error = "has " + sizeText(size - (byteSize + 8)) + " after the end its header states";
        return false;
    }
    const std::int32_t fxId = getI32(data + 16);
    // The chunk's content has a meaning only to the plug-in that wrote it, so another ID is
    // refused. The plug-in's version is not compared, only passed on in the record.
    if (fxId != expectedFxId)
    {
        error = "belongs to another plug-in (ID " + idToText(fxId) + ", this one is " +
                idToText(expectedFxId) + ")";
        return false;
    }
    // The chunk size is the last field of both headers. It must equal the bytes that follow
    // exactly, which lets the parsers take everything from the header to the end of the file as
    // the chunk.
    const std::int32_t chunkSize = getI32(data + headerSize - 4);
    if (chunkSize < 0 || static_cast<std::uint64_t>(chunkSize) != size - headerSize)
    {
        error = "is malformed: its chunk size " + std::to_string(chunkSize) +
                " does not match the " + sizeText(size - headerSize) + " after the header";
        return false;
    }
    return true;
}

} // namespace

// Gives an ID as four characters in quotes when each is printable ASCII, otherwise as hex:
// 0x43636E4B gives 'CcnK', 0x00000001 stays 0x00000001. Control bytes from a file thus never get
// into a message. The longer form takes 11 bytes with its end mark and fits text.
std::string idToText(std::int32_t id)
{
    const std::uint32_t v = static_cast<std::uint32_t>(id);
    char text[16];
    bool printable = true;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const unsigned c = (v >> shift) & 0xffu;
        printable = printable && c >= 0x20 && c < 0x7f;
    }
    if (printable)
        std::snprintf(text, sizeof(text), "'%c%c%c%c'", static_cast<char>(v >> 24),
                      static_cast<char>((v >> 16) & 0xffu), static_cast<char>((v >> 8) & 0xffu),
                      static_cast<char>(v & 0xffu));
    else
        std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(v));
    return text;
}

std::vector<std::uint8_t> encodeBank(const Bank& bank)
{
    std::vector<std::uint8_t> out = encodeHead(cBankHeaderSize, bank.chunk.size(), cBankChunkMagic,
                                               2, bank.fxId, bank.fxVersion, bank.numPrograms);
    // A bank read from a version 1 file has -1 here. This writes version 2, where parseBank
    // refuses a negative number, so it becomes 0.
    putI32(out, bank.currentProgram < 0 ? 0 : bank.currentProgram);
    out.insert(out.end(), cBankFutureSize, 0);
    putI32(out, static_cast<std::int32_t>(bank.chunk.size()));
    out.insert(out.end(), bank.chunk.begin(), bank.chunk.end());
    return out;
}

std::vector<std::uint8_t> encodeProgram(const Program& program)
{
    std::vector<std::uint8_t> out =
        encodeHead(cProgramHeaderSize, program.chunk.size(), cProgramChunkMagic, 1, program.fxId,
                   program.fxVersion, program.numParams);
    // Cut to one byte less than the field, so that at least one zero always follows the name.
    const std::size_t nameLength =
        program.name.size() < cProgramNameSize - 1 ? program.name.size() : cProgramNameSize - 1;
    out.insert(out.end(), program.name.begin(), program.name.begin() + nameLength);
    out.insert(out.end(), cProgramNameSize - nameLength, 0);
    putI32(out, static_cast<std::int32_t>(program.chunk.size()));
    out.insert(out.end(), program.chunk.begin(), program.chunk.end());
    return out;
}

bool parseBank(const std::uint8_t* data, std::size_t size, std::int32_t expectedFxId, Bank& bank,
               std::string& error)
{
    if (!checkFrame(data, size, cBankHeaderSize, cBankChunkMagic, expectedFxId, "bank", error))
        return false;
    const std::int32_t version = getI32(data + 12);
    // The versions differ here in one field: only version 2 states the current program.
    if (version != 1 && version != 2)
    {
        error = "has an unsupported bank version " + std::to_string(version) + " (1 or 2)";
        return false;
    }
    const std::int32_t numPrograms = getI32(data + 24);
    if (numPrograms < 1)
    {
        error = "is malformed: it counts " + std::to_string(numPrograms) + " programs";
        return false;
    }
    // Stays -1 for version 1, meaning that the file names no current program.
    std::int32_t currentProgram = -1;
    if (version == 2)
    {
        currentProgram = getI32(data + 28);
        // Programs count from 0: in a bank of 16 the last valid number is 15.
        if (currentProgram < 0 || currentProgram >= numPrograms)
        {
            error = "is malformed: current program " + std::to_string(currentProgram) +
                    " is not one of its " + std::to_string(numPrograms) + " programs";
            return false;
        }
    }
    // Ties the offsets to the header size checkFrame used: 32 + 124 + 4 bytes make 160.
    static_assert(cBankFutureOffset + cBankFutureSize + 4 == cBankHeaderSize, "bank header");
    bank.fxId = getI32(data + 16);
    bank.fxVersion = getI32(data + 20);
    bank.numPrograms = numPrograms;
    bank.currentProgram = currentProgram;
    bank.chunk.assign(data + cBankHeaderSize, data + size);
    return true;
}

bool parseProgram(const std::uint8_t* data, std::size_t size, std::int32_t expectedFxId,
                  Program& program, std::string& error)
{
    if (!checkFrame(data, size, cProgramHeaderSize, cProgramChunkMagic, expectedFxId, "program",
                    error))
        return false;
    const std::int32_t version = getI32(data + 12);
    if (version != 1)
    {
        error = "has an unsupported program version " + std::to_string(version) + " (1)";
        return false;
    }
    const std::int32_t numParams = getI32(data + 24);
    // Zero is allowed here, while a bank must have at least one program.
    if (numParams < 0)
    {
        error = "is malformed: it counts " + std::to_string(numParams) + " parameters";
        return false;
    }
    static_assert(cProgramNameOffset + cProgramNameSize + 4 == cProgramHeaderSize,
                  "program header");
    const char* name = reinterpret_cast<const char*>(data + cProgramNameOffset);
    std::size_t nameLength = 0;
    // Stops one byte before the end of the field even when the file has no zero in it, so the name
    // never runs on into the chunk size.
    while (nameLength < cProgramNameSize - 1 && name[nameLength] != '\0')
        ++nameLength;
    program.fxId = getI32(data + 16);
    program.fxVersion = getI32(data + 20);
    program.numParams = numParams;
    program.name.assign(name, nameLength);
    program.chunk.assign(data + cProgramHeaderSize, data + size);
    return true;
}

} // namespace QzVstFile
