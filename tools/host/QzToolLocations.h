// Where the command-line tools find the plug-in and the shipped banks: beside
// their own program file, never through the current directory or the
// environment. Two layouts are known, tried in this order:
//   installed   PREFIX/bin/TOOL, PREFIX/lib/vst/QzTympora.so,
//               PREFIX/share/qztympora/presets/*.fxb
//   build tree  BUILD/tools/TOOL, BUILD/plugin/QzTympora.so,
//               BUILD/presets/*.fxb
// The installed folders are the install rules' (set at configure time as
// paths relative to the program folder); no absolute path is compiled in, so
// an installed tree can be moved or unpacked anywhere.
#pragma once

#include <string>

struct QzToolLocations
{
    std::string pluginPath;   // the plug-in binary
    std::string drumBankPath; // the shipped drum bank
};

// The folder holding the running program, from /proc/self/exe (symbolic
// links resolved); empty if the system does not tell.
std::string runningProgramFolder();

// For each file the first layout under programFolder in which it exists; for
// a file found in neither, its place in the installed layout. With an empty
// programFolder both paths are empty: the tool then needs them given.
QzToolLocations findToolLocations(const std::string& programFolder);

// folder joined with a relative path whose leading ".." steps each remove
// one trailing component of folder: ("/opt/qz/bin", "../lib/vst") gives
// "/opt/qz/lib/vst".
std::string joinPath(const std::string& folder, const std::string& relative);
