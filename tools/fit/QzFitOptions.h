// The command line of qztympora-fit: the recordings with their ground truth,
// the notes to fit a band for, the search's size and seed, and the bank or
// preset to write.
#pragma once

#include "QzLevelCalibration.h"
#include "QzToolLocations.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct QzFitRecording
{
    std::string audioPath;
    std::string truthPath;
};

// One microphone of a multitrack session and the program that converts it
// (a number or a name).
struct QzFitTrack
{
    std::string audioPath;
    std::string program;
};

// A multitrack session: its microphones and its one ground truth.
struct QzFitSession
{
    std::vector<QzFitTrack> tracks;
    std::string truthPath;
};

struct QzFitOptions
{
    std::vector<QzFitRecording> train;
    std::vector<QzFitRecording> judge; // held out: reported, never fitted on
    // One band per note, bands 1, 2, ... in this order.
    std::vector<int> notes;
    std::map<int, int> aliases;   // a truth note counted as another
    std::map<int, double> shifts; // seconds added to a note's times (--evaluate)
    // Notes moved onto the attacks of their hits, as the converter places
    // them (--no-attack: at the triggers).
    bool attack = true;
    // Every recording heard at the reference level, as the converter has
    // the fitted program hear it (--no-level: at its own level).
    bool levelCalibration = true;
    // --velocity-level: the companders fitted to each recording's velocities
    // brought to one level, and each note's level stored beside the bank,
    // to which the converter brings every recording's.
    bool velocityLevel = false;
    // How the level is measured: the windows, or the loudest hits for stems.
    QzLevelMeasure levelMeasure = QzLevelMeasure::Windows;
    bool align = false; // --evaluate: shift by the offsets beside the bank
    std::string pluginPath;
    // The programs to start from: the shipped drum bank unless --bank names
    // another or --no-bank starts from the plug-in's defaults.
    std::string bankPath;
    bool defaultBank = false; // bankPath is the shipped drum bank
    bool noBank = false;      // --no-bank
    int program = 0;          // the program fitted or evaluated
    std::string programName;
    std::string saveBankPath;
    std::string savePresetPath;
    int channel = 10;
    int exploreRounds = 3;
    int refineRounds = 16;
    int passesPerRound = 4;
    int sweepEvery = 0; // 0: no sweeps
    // Velocity scan times (seconds) to choose among after the search; empty:
    // the program's own.
    std::vector<double> scanTimes;
    // The plug-in's own attack window (seconds) set in the fitted program
    // and used throughout the fit; negative: the program's own.
    double attackWindow = -1.0;
    // Velocity attack times (seconds, 0: over the scan window) to choose
    // among after the scan time; empty: the program's own.
    std::vector<double> velocityAttackTimes;
    double velocityWeight = 0.25;
    // Hits quieter than this need not be found (0: all must).
    int minimumVelocity = 0;

    // The detector extensions searched in a second stage, on top of the
    // fitted plain bands (none: the plain fit, as without these options).
    bool searchRetrigger = false;
    bool searchRearm = false;
    // The program's bands (and guards) in one crosstalk group, each band's
    // ratio and window searched.
    bool searchCrosstalk = false;
    // Notes of guard bands: each fitted to find that drum of the truth, sent
    // nowhere (MIDI off), in the program's crosstalk group.
    std::vector<int> guards;
    int guardRounds = 8;     // refining rounds of the guards' search
    int detectorExplore = 2; // the second stage's rounds of random settings
    int detectorRounds = 10; // and of refining them
    bool searchesDetector() const
    {
        return searchRetrigger || searchRearm || searchCrosstalk || !guards.empty();
    }

    // Multitrack sessions (--track ... TRUTH, for each), converted as the
    // converter converts them, bleed rejection included: judged with
    // --evaluate, or the tracks whose program is the one fitted fitted on.
    std::vector<QzFitSession> sessions;
    bool bleedRejection = true;
    double bleedMarginDb = 6.0;

    std::uint64_t seed = 1;
    int threads = 1;
    bool evaluate = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
};

// Parses argv[1..argc-1]; false with a one-line reason on a bad command line.
// The plug-in and the drum bank are those of defaults unless --plugin or
// --bank (or --no-bank) say otherwise.
bool parseFitOptions(int argc, const char* const* argv, const QzToolLocations& defaults,
                     QzFitOptions& options, std::string& error);

// The text of --help.
std::string fitUsage(const QzToolLocations& defaults);

// The manual page in roff, the default plug-in shown as given, with further
// sections after the examples (see QzOptionTable::manPage).
std::string fitManPage(const QzToolLocations& defaults, const std::string& version,
                       const std::string& furtherSections);
