// The timing of a bank's notes, kept in a text file beside the bank
// (BANK.fxb.offsets): for each program, each note's median offset from the
// hits it was fitted on (note time minus hit time, after the latency
// compensation). qztympora-fit writes it beside the banks it writes;
// qztympora-convert --align moves each note by minus its offset, so that
// the notes land on the hits.
//
//   # comment lines and blank lines are ignored
//   program 1
//   36 +3.9ms
//   38 -0.4ms
//
// A "program N" line starts the offsets of program N; each line after it
// gives a note number (0 to 127) and an offset in ms within 1 s.
//
// The converter places notes on the attacks of their hits unless told not
// to, which leaves a different offset than the trigger's, so the fitting
// tool now writes both, and the level the program was fitted at, at which
// the converter has it hear every recording:
//
//   program 1
//   level -12.0dB
//   36 +3.9ms attack +0.3ms
//
// "level off" says the program was fitted on recordings as they were. The
// level is measured as the 95th percentile of the recording's 50 ms windows,
// or, when the line ends in "hits", on its loudest hits (QzLevelCalibration.h),
// which a program for a close microphone's stem is fitted with:
//
//   level -6.0dB hits
//
// A note line may end in the note's velocity level: the level of its
// velocities in the recordings the program was fitted on, to which the
// converter brings each recording's (QzVelocityLevel.h):
//
//   36 +3.9ms attack +0.3ms velocity 96.5
//
// Files without these (written before) still read: a program without a level
// line has none (the converter says what it assumes), a level without
// "hits" is on the windows, a note without "attack" has no offset for notes
// on the attack.
#pragma once

#include "QzLevelCalibration.h"

#include <map>
#include <string>

// Seconds by note, by program.
typedef std::map<int, std::map<int, double>> QzNoteOffsets;

// All the file holds.
struct QzBankCalibration
{
    QzNoteOffsets offsets;       // of the notes at the detectors' triggers
    QzNoteOffsets attackOffsets; // of the notes moved onto the attacks
    // By program: the level in dB the program was fitted at, or NaN when it
    // was fitted on recordings at their own levels ("level off").
    std::map<int, double> levelsDb;
    // By program: how the level is measured; a program not here is measured
    // on the windows.
    std::map<int, QzLevelMeasure> levelMeasures;
    // By program and note: the level of the note's velocities in the
    // recordings the program was fitted on (QzVelocityLevel.h), to which
    // the converter brings each recording's; a note not here keeps its
    // velocities.
    QzNoteOffsets velocityLevels;

    // How program's level is measured.
    QzLevelMeasure measureOf(int program) const
    {
        const auto found = levelMeasures.find(program);
        return found == levelMeasures.end() ? QzLevelMeasure::Windows : found->second;
    }

    // The velocity level of note in program, or 0 where there is none.
    double velocityLevelOf(int program, int note) const
    {
        const auto p = velocityLevels.find(program);
        if (p == velocityLevels.end())
            return 0.0;
        const auto n = p->second.find(note);
        return n == p->second.end() ? 0.0 : n->second;
    }

    bool operator==(const QzBankCalibration& o) const
    {
        return offsets == o.offsets && attackOffsets == o.attackOffsets && levelsDb == o.levelsDb &&
               levelMeasures == o.levelMeasures && velocityLevels == o.velocityLevels;
    }
};

// Where the offsets of bankPath lie.
std::string noteOffsetsPathOf(const std::string& bankPath);

// Parses the text of an offsets file; name goes into the messages. Returns
// false with "NAME line N: reason" on a malformed line, a note line before
// any program line, or a program or note given twice.
bool parseNoteOffsets(const std::string& text, const std::string& name,
                      QzBankCalibration& calibration, std::string& error);
// The same, keeping only the offsets at the triggers.
bool parseNoteOffsets(const std::string& text, const std::string& name, QzNoteOffsets& offsets,
                      std::string& error);

// Reads and parses path; false with a one-line reason when it cannot.
bool readNoteOffsets(const std::string& path, QzBankCalibration& calibration, std::string& error);
bool readNoteOffsets(const std::string& path, QzNoteOffsets& offsets, std::string& error);

// Adds to shifts, for each note of program that has no shift yet, minus its
// offset: what moves the program's notes onto the hits. False, adding
// nothing, when the offsets have no such program.
bool addAligningShifts(const QzNoteOffsets& offsets, int program, std::map<int, double>& shifts);

// The file's text, with a comment that says what it holds; offsets are
// written to 0.1 ms, levels to 0.1 dB. A note's attack offset is written
// only beside its offset at the trigger.
std::string formatNoteOffsets(const QzBankCalibration& calibration);
std::string formatNoteOffsets(const QzNoteOffsets& offsets);

// A --shift as both tools take it: "36=-8ms", "36=+4.5ms", "36=-0.008s" or
// "36=-0.008", a note number and seconds within 1 s. False with a reason
// otherwise.
bool parseNoteShift(const std::string& text, int& note, double& seconds, std::string& error);
