// The command line of qztympora-convert: what to read, which plug-in and
// settings to use, and what to write.
#pragma once

#include "QzToolLocations.h"

#include <map>
#include <string>
#include <vector>

// One recording of a multitrack session and the program that converts it:
// a program number, or a name the session looks up in the bank.
struct QzTrackOption
{
    std::string path;
    std::string program;
};

struct QzConvertOptions
{
    std::string input;
    // Several recordings converted at once, each as alone (QzBatchConverter):
    // the inputs when -o names a folder, or when there are more than one.
    std::vector<std::string> batchInputs;
    std::string csvDir; // the batch's CSV files, one per input
    std::string output;
    std::string pluginPath;
    std::string csvPath;
    std::string audioOutPath;
    std::string bankPath;
    std::string presetPath;
    std::string saveBankPath;
    std::string savePresetPath;
    // NAME=VALUE texts in command-line order.
    std::vector<std::string> settings;
    std::string programName;   // empty: the current program keeps its name
    int program = -1;          // -1: keep the plug-in's current program
    std::string programByName; // a program to select by its name instead
    // Set when bankPath is the shipped drum bank, loaded because neither
    // --bank nor --no-bank was given.
    bool defaultBank = false;
    // Set for a session's track, converted on its own: its program comes
    // from --track FILE=PROGRAM, not from --program.
    bool fromTrack = false;
    bool noBank = false; // --no-bank: the plug-in's own defaults

    int blockSize = 512;
    // Plug-in instances converting at once, each with a share of the bands
    // that send notes; 0 lets the converter choose from the bands and cores.
    int threads = 0;
    double tempoBpm = 120.0;
    // --tempo auto: the tempo found from the notes (QzTempoEstimator).
    bool tempoAuto = false;
    bool latencyCompensation = true;
    // Seconds added to the times of a note's events, by note number.
    std::map<int, double> shifts;
    // Shift every note by minus its offset in the file beside the bank
    // (QzNoteOffsets.h); --shift wins for its own note.
    bool align = false;
    // Move each note back to the start of its hit's rise (QzOnsetRefiner.h).
    bool attack = true;
    // Scale the recording to the level the program was fitted at
    // (QzLevelCalibration.h).
    bool levelCalibration = true;
    // With the level: each note's velocities brought to the velocity level
    // stored for it beside the bank (--no-velocity-level keeps them).
    bool velocityLevel = true;
    // A multitrack session (--track): converted instead of input, into one
    // type-1 MIDI file; then bleed rejection, unless switched off.
    std::vector<QzTrackOption> tracks;
    bool bleedRejection = true;
    double bleedMarginDb = 6.0;
    bool listParameters = false;
    bool listPrograms = false;
    // Writes -o and --csv under names of other formats (an audio file's
    // extension, a CSV as .mid) instead of refusing them.
    bool force = false;
    bool quiet = false;
    // The settings report and the level calibration's line on err; without
    // it a conversion prints its summary line and its warnings only.
    bool verbose = false;
    bool help = false;
    bool version = false;
};

// Parses argv[1..argc-1]. Returns false with a one-line reason on an unknown
// option, a missing or malformed value, or a combination that cannot run.
// The default plug-in is used unless --plugin is given, the default drum bank
// unless an option chooses settings.
bool parseConvertOptions(int argc, const char* const* argv, const QzToolLocations& defaults,
                         QzConvertOptions& options, std::string& error);

// The text of --help.
std::string convertUsage(const QzToolLocations& defaults);

// The manual page in roff, the defaults shown as given, with further
// sections after the examples (see QzOptionTable::manPage).
std::string convertManPage(const QzToolLocations& defaults, const std::string& version,
                           const std::string& furtherSections);

// The values the fitting tool reads as the converter does: a session's
// --track FILE=PROGRAM, and --bleed-margin DB (0 to 40 dB). False with a
// one-line reason.
bool readTrackOption(const std::string& text, QzTrackOption& track, std::string& error);
bool readBleedMargin(const std::string& text, double& db, std::string& error);
