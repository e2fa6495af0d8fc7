/*
 * Moves settings between files on disk and the hosted plug-in; a step that fails throws
 * QzToolError. Loading goes from read through a parser of QzVstFile, which checks the frame and
 * the plug-in's ID, to setChunk, so a file that fails a check never reaches the plug-in. Saving
 * goes the other way: the host's identity, counts and chunk are gathered into a record, and
 * writing it out is left to the caller. Where bank and plug-in differ in program count, only the
 * programs both have count as loaded from the bank.
 */
#include "QzSettingsFile.h"

#include "QzToolError.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace
{

// what ends the sentence "it has no ...", so callers pass a noun phrase such as "bank chunk to
// load".
void requireChunks(QzPluginHost& host, const char* what)
{
    if (!host.programsAreChunks())
        throw QzToolError(std::string("the plug-in does not keep its settings as a chunk, so it "
                                      "has no ") +
                          what);
}

// preset selects the program chunk when true and the bank chunk when false, the same flag setChunk
// takes. An empty chunk is an error here, so a record is never filled with one.
std::vector<std::uint8_t> takeChunk(QzPluginHost& host, bool preset)
{
    requireChunks(host, preset ? "program chunk to save" : "bank chunk to save");
    const std::uint8_t* data = nullptr;
    const VstInt32 size = host.getChunk(preset, &data);
    if (size <= 0 || data == nullptr)
        throw QzToolError(std::string("the plug-in gave no ") + (preset ? "program" : "bank") +
                          " chunk to save");
    // Copied at once, so the result does not depend on how long the memory behind data stays
    // valid.
    return std::vector<std::uint8_t>(data, data + size);
}

} // namespace

namespace QzSettingsFile
{

std::vector<std::uint8_t> read(const std::string& path, const char* kind)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        throw QzToolError(std::string("cannot read ") + kind + " '" + path +
                          "': " + std::strerror(errno));
    // Closes the file on each way out, the throws below included.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
    struct stat status;
    // Asked of the open file, not of the path, so the answer is about the very file the bytes come
    // from. Linux lets a folder be opened for reading, and this is where one is refused.
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode))
        throw QzToolError(std::string("cannot read ") + kind + " '" + path +
                          "': it is not a regular file");
    // Tested before the buffer is made, so an oversized file costs no memory.
    if (static_cast<std::uint64_t>(status.st_size) > QzVstFile::cMaxFileSize)
        throw QzToolError(std::string(kind) + " '" + path + "' is too large (" +
                          std::to_string(status.st_size) + " bytes) for a VST " + kind);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
    // An empty file skips the read and gives an empty vector, which the parsers refuse as too
    // short for a header. A short count means a read error or a file that shrank after fstat.
    if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
        throw QzToolError(std::string("cannot read ") + kind + " '" + path + "'");
    return bytes;
}

QzVstFile::Bank loadBank(QzPluginHost& host, const std::string& path)
{
    const std::vector<std::uint8_t> bytes = read(path, "bank");
    QzVstFile::Bank bank;
    std::string error;
    // error begins with a verb ("is truncated: ...") and reads on from the file's name in the
    // message.
    if (!QzVstFile::parseBank(bytes.data(), bytes.size(), host.getUniqueId(), bank, error))
        throw QzToolError("bank '" + path + "' " + error);
    // Tested after parsing, so a bad file is reported as such even when the plug-in keeps no
    // chunks.
    requireChunks(host, "bank chunk to load");
    if (!host.setChunk(false, bank.chunk))
        throw QzToolError("the plug-in refused the settings in bank '" + path + "'");
    return bank;
}

QzVstFile::Program loadProgram(QzPluginHost& host, const std::string& path)
{
    const std::vector<std::uint8_t> bytes = read(path, "program");
    QzVstFile::Program program;
    std::string error;
    if (!QzVstFile::parseProgram(bytes.data(), bytes.size(), host.getUniqueId(), program, error))
        throw QzToolError("program '" + path + "' " + error);
    requireChunks(host, "program chunk to load");
    if (!host.setChunk(true, program.chunk))
        throw QzToolError("the plug-in refused the settings in program '" + path + "'");
    return program;
}

VstInt32 programsFromBank(const QzVstFile::Bank& bank, QzPluginHost& host)
{
    // A bank of 16 programs in a plug-in of 8 gives 8; a bank of 4 gives 4.
    return std::min<VstInt32>(bank.numPrograms, host.getNumPrograms());
}

std::string programCountNote(const QzVstFile::Bank& bank, QzPluginHost& host,
                             const std::string& path)
{
    const VstInt32 own = host.getNumPrograms();
    const VstInt32 held = bank.numPrograms;
    if (held == own)
        return std::string();
    // Both ends are included, and a range of one is worded in the singular: (3, 3) gives "program
    // 3".
    const auto range = [](VstInt32 first, VstInt32 last)
    {
        return first == last ? "program " + std::to_string(first)
                             : "programs " + std::to_string(first) + " to " + std::to_string(last);
    };
    const std::string head = "bank '" + path + "' holds " + std::to_string(held) + " program" +
                             (held == 1 ? "" : "s") + ", the plug-in " + std::to_string(own) + ": ";
    // With 16 held and 8 own: "programs 0 to 7 loaded, programs 8 to 15 dropped".
    if (held > own)
        return head + range(0, own - 1) + " loaded, " + range(own, held - 1) +
               " dropped (a bank written now holds " + std::to_string(own) + ")";
    return head + range(0, held - 1) + " loaded; " + range(held, own - 1) +
           " are the plug-in's own and cannot be chosen from this bank";
}

void requireBankProgram(const QzVstFile::Bank& bank, QzPluginHost& host, const std::string& path,
                        int program)
{
    // Programs count from 0, so with 4 held program 3 passes and program 4 throws.
    const VstInt32 held = programsFromBank(bank, host);
    if (program >= held)
        throw QzToolError("program " + std::to_string(program) + " is not in bank '" + path +
                          "': it holds " +
                          (held == 1 ? std::string("program 0 only")
                                     : "programs 0 to " + std::to_string(held - 1)));
}

QzVstFile::Bank readBank(QzPluginHost& host)
{
    QzVstFile::Bank bank;
    bank.fxId = host.getUniqueId();
    bank.fxVersion = host.getVendorVersion();
    bank.numPrograms = host.getNumPrograms();
    bank.currentProgram = host.getProgram();
    bank.chunk = takeChunk(host, false);
    return bank;
}

QzVstFile::Program readProgram(QzPluginHost& host)
{
    QzVstFile::Program program;
    program.fxId = host.getUniqueId();
    program.fxVersion = host.getVendorVersion();
    program.numParams = host.getNumParams();
    program.name = host.getProgramName();
    program.chunk = takeChunk(host, true);
    return program;
}

} // namespace QzSettingsFile
