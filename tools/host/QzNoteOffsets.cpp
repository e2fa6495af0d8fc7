/*
 * Turns the calibration text beside a bank into maps keyed by program and note, and back again.
 * Reading goes from path to bounded file read to one line-by-line parser; the forms that take
 * plain offsets run the same parser and keep only the trigger offsets. The parser carries the
 * current program from line to line, so a "program" line has to precede its level and notes.
 * Writing walks the same maps into text the parser accepts. Two further helpers supply note shifts
 * in seconds, one from parsed offsets and one from a command-line argument.
 */
#include "QzNoteOffsets.h"

#include "QzBoundedFile.h"
#include "QzMessageText.h"
#include "QzNumberText.h"
#include "QzToolError.h"
#include "QzUnitNumber.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace
{

constexpr double cMaxOffsetSeconds = 1.0;
constexpr double cMaxLevelDb = 120.0;
// Keeps the casts of a parsed program number from long to int within range.
constexpr long cMaxProgram = 1000000;
constexpr std::size_t cMaxFileSize = 1 << 20;

// The words of a line, split at spaces and tabs.
std::vector<std::string> wordsOf(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream stream(line);
    std::string word;
    // Extraction skips runs of white space, so no word is empty; the parser relies on this when it
    // looks at words[0][0].
    while (stream >> word)
        words.push_back(word);
    return words;
}

} // namespace

std::string noteOffsetsPathOf(const std::string& bankPath)
{
    return bankPath + ".offsets";
}

// "+3.9ms" as seconds within 1 s.
bool parseOffset(const std::string& word, double& seconds)
{
    std::string offset = word;
    // The unit is required and something must stand before it: "3.9" and "ms" are both refused.
    // The 1 s limit is not tested here but by the caller, which can then name the offending word.
    const bool inMs = offset.size() > 2 && offset.compare(offset.size() - 2, 2, "ms") == 0;
    if (!inMs)
        return false;
    offset.resize(offset.size() - 2);
    double ms = 0.0;
    if (!qzParseNumber(offset, ms))
        return false;
    // "+3.9ms" is cut to "+3.9", parsed as 3.9 and returned as 0.0039.
    seconds = ms / 1000.0;
    return true;
}

bool parseNoteOffsets(const std::string& text, const std::string& name,
                      QzBankCalibration& calibration, std::string& error)
{
    // Filled in place of the caller's object, so that a bad line, however late, leaves calibration
    // as it was.
    QzBankCalibration parsed;
    // Below every valid program number, so a negative value means that no "program" line has been
    // read yet.
    int program = -1;
    std::istringstream lines(text);
    std::string line;
    // Blank and comment lines count too, so the number in a message matches the one an editor
    // shows.
    for (long number = 1; std::getline(lines, line); ++number)
    {
        // Files with CRLF line ends leave a '\r' here. Splitting into words would drop it, but the
        // messages quote the whole line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::vector<std::string> words = wordsOf(line);
        const std::string where = name + " line " + std::to_string(number) + ": ";
        if (words.empty() || words[0][0] == '#')
            continue;
        long value = 0;
        if (words[0] == "program")
        {
            if (words.size() != 2 || !qzParseInteger(words[1], 0, cMaxProgram, value))
            {
                error = where + "'program' needs one program number 0 or above, got '" +
                        qzExcerpt(line) + "'";
                return false;
            }
            if (parsed.offsets.count(static_cast<int>(value)) != 0)
            {
                error = where + "program " + qzExcerpt(words[1]) + " is given twice";
                return false;
            }
            program = static_cast<int>(value);
            // Creates the program's entry even if no note follows: a repeat of the program is then
            // caught, and addAligningShifts finds the program although it has nothing to shift.
            parsed.offsets[program];
            continue;
        }
        if (words[0] == "level")
        {
            double db = 0.0;
            // A wrong number of words leaves this empty, which is neither "off" nor a dB value, so
            // the test below refuses the line.
            const std::string level = words.size() == 2 || words.size() == 3 ? words[1] : "";
            const bool inDb = level.size() > 2 && level.compare(level.size() - 2, 2, "dB") == 0;
            const bool off = level == "off" && words.size() == 2;
            QzLevelMeasure measure = QzLevelMeasure::Windows;
            // "off" takes no third word, and after a dB value the only one accepted is the name of
            // the hits measure; the windows measure is expressed by leaving the word out.
            if (!off && (!inDb || !qzParseNumber(level.substr(0, level.size() - 2), db) ||
                         std::fabs(db) > cMaxLevelDb ||
                         (words.size() == 3 && (!qzLevelMeasureForName(words[2], measure) ||
                                                measure != QzLevelMeasure::Hits))))
            {
                error = where + "'level' needs a level from -" + std::to_string(int(cMaxLevelDb)) +
                        " to +" + std::to_string(int(cMaxLevelDb)) +
                        " dB, for example 'level -12.0dB' or 'level -6.0dB hits', or 'off', got '" +
                        qzExcerpt(line) + "'";
                return false;
            }
            if (program < 0)
            {
                error = where + "'level' comes before any 'program N' line";
                return false;
            }
            // NaN stands for "level off", which keeps it apart from a program with no entry at
            // all. emplace does not overwrite, so its failure reveals a second level.
            if (!parsed.levelsDb.emplace(program, off ? NAN : db).second)
            {
                error = where + "program " + std::to_string(program) + " has a second 'level'";
                return false;
            }
            // Windows is what measureOf returns for a missing program, so only the other measure
            // is stored.
            if (measure != QzLevelMeasure::Windows)
                parsed.levelMeasures[program] = measure;
            continue;
        }
        double seconds = 0.0, attackSeconds = 0.0, velocity = 0.0;
        // The words after the offset: "attack OFFSET", then "velocity V",
        // each optional.
        std::size_t next = 2;
        // Each option takes a keyword and a value and moves next past them. "36 -4.1ms attack
        // +0.2ms velocity 96.5" takes next from 2 to 4 to 6, the number of words.
        const bool withAttack = words.size() >= next + 2 && words[next] == "attack";
        if (withAttack)
            next += 2;
        const bool withVelocity = words.size() >= next + 2 && words[next] == "velocity";
        if (withVelocity)
            next += 2;
        // Any word left over makes the count differ from next, which refuses unknown words, a
        // keyword without its value, and "velocity" placed before "attack". The count is tested
        // first because the later conditions index into words.
        if (words.size() < 2 || words.size() != next || !qzParseInteger(words[0], 0, 127, value) ||
            !parseOffset(words[1], seconds) ||
            (withAttack && !parseOffset(words[3], attackSeconds)) ||
            (withVelocity && (!qzParseNumber(words[next - 1], velocity) || !(velocity >= 1.0) ||
                              !(velocity <= 127.0))))
        {
            error = where +
                    "expected 'program N', 'level L' or a note 0 to 127 and an offset in ms, "
                    "for example '36 -4.1ms', '36 -4.1ms attack +0.2ms' or '36 -4.1ms attack "
                    "+0.2ms velocity 96.5' (a velocity 1 to 127), got '" +
                    qzExcerpt(line) + "'";
            return false;
        }
        // Without an "attack" part attackSeconds is still 0 and passes.
        for (const double s : {seconds, attackSeconds})
            if (std::fabs(s) > cMaxOffsetSeconds)
            {
                // The trigger offset is tested first, so an attack offset is reported only when
                // the trigger offset is in range and the two differ.
                error = where + "the offset " + qzExcerpt(s == seconds ? words[1] : words[3]) +
                        " does not lie within 1 s";
                return false;
            }
        if (program < 0)
        {
            error = where + "note " + words[0] + " comes before any 'program N' line";
            return false;
        }
        // A repeated note ends the parse here, so the attack and velocity assignments below never
        // replace an earlier value.
        if (!parsed.offsets[program].emplace(static_cast<int>(value), seconds).second)
        {
            error = where + "note " + words[0] + " is given twice in one program";
            return false;
        }
        if (withAttack)
            parsed.attackOffsets[program][static_cast<int>(value)] = attackSeconds;
        if (withVelocity)
            parsed.velocityLevels[program][static_cast<int>(value)] = velocity;
    }
    calibration = parsed;
    return true;
}

bool parseNoteOffsets(const std::string& text, const std::string& name, QzNoteOffsets& offsets,
                      std::string& error)
{
    QzBankCalibration calibration;
    // The whole text is checked, so a malformed level or velocity fails here too, although only
    // the trigger offsets are kept.
    if (!parseNoteOffsets(text, name, calibration, error))
        return false;
    offsets = calibration.offsets;
    return true;
}

bool readNoteOffsets(const std::string& path, QzNoteOffsets& offsets, std::string& error)
{
    QzBankCalibration calibration;
    if (!readNoteOffsets(path, calibration, error))
        return false;
    offsets = calibration.offsets;
    return true;
}

bool readNoteOffsets(const std::string& path, QzBankCalibration& calibration, std::string& error)
{
    std::string text;
    try
    {
        // Only QzToolError becomes a returned reason; another exception type would pass through to
        // the caller.
        text = QzBoundedFile::read(path, "note offsets", cMaxFileSize);
    }
    catch (const QzToolError& failure)
    {
        error = failure.what();
        return false;
    }
    return parseNoteOffsets(text, "note offsets '" + path + "'", calibration, error);
}

std::string formatNoteOffsets(const QzBankCalibration& calibration)
{
    std::string text = "# Median offset of each program's notes from the hits they were fitted\n"
                       "# on (note time minus hit time), written by qztympora-fit: at the\n"
                       "# detectors' triggers, then with the notes on the attacks. 'level' is\n"
                       "# the level the program was fitted at, at which qztympora-convert\n"
                       "# has it hear every recording.\n"
                       "# qztympora-convert --align moves each note by minus its offset.\n";
    // The notes on "hits" and "velocity" appear only when the calibration holds such entries. Like
    // the rest of the heading they start with '#', so the parser skips them.
    if (!calibration.levelMeasures.empty())
        text += "# A level ending in 'hits' is that of the recordings' loudest hits, one\n"
                "# per 8 s; the others are the 95th percentile of their 50 ms windows.\n";
    if (!calibration.velocityLevels.empty())
        text += "# 'velocity' is the level (upper quartile) of the note's velocities in\n"
                "# the fitted recordings, to which qztympora-convert brings each\n"
                "# recording's.\n";
    // +0.0 rather than -0.0 for values that round to nothing.
    const auto tenths = [](double v)
    {
        // -0.04 rounds to -0.0, which compares equal to 0.0 and is replaced by it; the "%+.1f"
        // formats would otherwise print the minus sign.
        const double r = std::round(v * 10.0) / 10.0;
        return r == 0.0 ? 0.0 : r;
    };
    // The trigger offsets decide what is written, in ascending order of program and note: a level,
    // attack offset or velocity with no matching entry there is left out.
    for (const auto& program : calibration.offsets)
    {
        text += "program " + std::to_string(program.first) + "\n";
        const auto level = calibration.levelsDb.find(program.first);
        char line[96];
        if (level != calibration.levelsDb.end())
        {
            // A NaN has to be caught before the number format, as the parser accepts only "off" or
            // a finite dB value.
            if (std::isnan(level->second))
                text += "level off\n";
            else
            {
                std::snprintf(line, sizeof(line), "level %+.1fdB%s\n", tenths(level->second),
                              calibration.measureOf(program.first) == QzLevelMeasure::Hits ? " hits"
                                                                                           : "");
                text += line;
            }
        }
        const auto attacks = calibration.attackOffsets.find(program.first);
        for (const auto& note : program.second)
        {
            std::snprintf(line, sizeof(line), "%d %+.1fms", note.first,
                          tenths(note.second * 1000.0));
            text += line;
            if (attacks != calibration.attackOffsets.end())
            {
                const auto attack = attacks->second.find(note.first);
                if (attack != attacks->second.end())
                {
                    std::snprintf(line, sizeof(line), " attack %+.1fms",
                                  tenths(attack->second * 1000.0));
                    text += line;
                }
            }
            // 0 means there is none, which cannot be mistaken for a parsed level, as those start
            // at 1.
            const double velocity = calibration.velocityLevelOf(program.first, note.first);
            if (velocity > 0.0)
            {
                std::snprintf(line, sizeof(line), " velocity %.1f", velocity);
                text += line;
            }
            text += "\n";
        }
    }
    return text;
}

std::string formatNoteOffsets(const QzNoteOffsets& offsets)
{
    QzBankCalibration calibration;
    calibration.offsets = offsets;
    return formatNoteOffsets(calibration);
}

bool addAligningShifts(const QzNoteOffsets& offsets, int program, std::map<int, double>& shifts)
{
    const auto found = offsets.find(program);
    if (found == offsets.end())
        return false;
    // emplace leaves a shift already in the map alone, so shifts entered beforehand take
    // precedence. An offset of +0.0039 s, a note that comes late, gives a shift of -0.0039 s.
    for (const auto& note : found->second)
        shifts.emplace(note.first, -note.second);
    return true;
}

bool parseNoteShift(const std::string& text, int& note, double& seconds, std::string& error)
{
    // "36=-8ms" splits at the first '=' into note "36" and time "-8ms".
    const std::string::size_type at = text.find('=');
    long n = 0;
    if (at == std::string::npos || !qzParseInteger(text.substr(0, at), 0, 127, n))
    {
        error = "--shift needs NOTE=OFFSET with a note 0 to 127 and an offset in ms or s, for "
                "example 36=-8ms, got '" +
                text + "'";
        return false;
    }
    double v = 0.0;
    std::string reason;
    if (!qzParseTime(text.substr(at + 1), v, reason))
    {
        error = "--shift " + text + ": " + reason;
        return false;
    }
    if (std::fabs(v) > cMaxOffsetSeconds)
    {
        error = "--shift " + text + ": the offset must lie within 1 s (-1000ms to 1000ms)";
        return false;
    }
    // The outputs are written only after every check has passed, so a refused argument leaves note
    // and seconds unchanged.
    note = static_cast<int>(n);
    seconds = v;
    error.clear();
    return true;
}
