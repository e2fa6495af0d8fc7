// Settings files of the hosted plug-in: a VST bank (.fxb) or program (.fxp)
// read from disk into the plug-in, and the plug-in's current bank or program
// read back into a file's record. Failures throw QzToolError with one line
// that names the file.
#pragma once

#include "QzPluginHost.h"
#include "QzVstFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QzSettingsFile
{

// The whole file; kind ("bank", "program") names it in messages. Only a
// regular file of at most QzVstFile::cMaxFileSize bytes is read.
std::vector<std::uint8_t> read(const std::string& path, const char* kind);

// Reads and checks the file, then hands its chunk to the plug-in. Returns
// the file's record (the bank's current program is the caller's to select).
QzVstFile::Bank loadBank(QzPluginHost& host, const std::string& path);
QzVstFile::Program loadProgram(QzPluginHost& host, const std::string& path);

// A bank whose program count is not the plug-in's is loaded as hosts load
// it: its first programs into the plug-in's, the rest dropped, or the
// plug-in's later programs left as they were. The programs that came from
// the bank: 0 to this minus one.
VstInt32 programsFromBank(const QzVstFile::Bank& bank, QzPluginHost& host);
// One line saying what was kept and dropped of such a bank; empty when its
// count is the plug-in's.
std::string programCountNote(const QzVstFile::Bank& bank, QzPluginHost& host,
                             const std::string& path);
// program must be one of the bank's: QzToolError naming the bank otherwise.
void requireBankProgram(const QzVstFile::Bank& bank, QzPluginHost& host, const std::string& path,
                        int program);

// The plug-in's settings as a bank with all its programs (its current
// program recorded) or as its current program.
QzVstFile::Bank readBank(QzPluginHost& host);
QzVstFile::Program readProgram(QzPluginHost& host);

} // namespace QzSettingsFile
