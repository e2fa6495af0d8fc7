#include "QzNoteOffsets.h"
#include "QzNumberText.h"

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
constexpr long cMaxProgram = 1000000;
constexpr std::size_t cMaxFileSize = 1 << 20;

// The words of a line, split at spaces and tabs.
std::vector<std::string> wordsOf(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream stream(line);
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

} // namespace

std::string noteOffsetsPathOf(const std::string& bankPath)
{
    return bankPath + ".offsets";
}

bool parseNoteOffsets(const std::string& text, const std::string& name, QzNoteOffsets& offsets,
                      std::string& error)
{
    QzNoteOffsets parsed;
    std::map<int, double>* program = nullptr;
    std::istringstream lines(text);
    std::string line;
    for (long number = 1; std::getline(lines, line); ++number)
    {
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
                error = where + "'program' needs one program number 0 or above, got '" + line + "'";
                return false;
            }
            if (parsed.count(static_cast<int>(value)) != 0)
            {
                error = where + "program " + words[1] + " is given twice";
                return false;
            }
            program = &parsed[static_cast<int>(value)];
            continue;
        }
        std::string offset = words.size() == 2 ? words[1] : "";
        double ms = 0.0;
        const bool inMs = offset.size() > 2 && offset.compare(offset.size() - 2, 2, "ms") == 0;
        if (inMs)
            offset.resize(offset.size() - 2);
        if (words.size() != 2 || !qzParseInteger(words[0], 0, 127, value) || !inMs ||
            !qzParseNumber(offset, ms))
        {
            error = where +
                    "expected 'program N' or a note 0 to 127 and an offset in ms, for "
                    "example '36 -4.1ms', got '" +
                    line + "'";
            return false;
        }
        if (std::fabs(ms) > 1000.0 * cMaxOffsetSeconds)
        {
            error = where + "the offset " + words[1] + " does not lie within 1 s";
            return false;
        }
        if (program == nullptr)
        {
            error = where + "note " + words[0] + " comes before any 'program N' line";
            return false;
        }
        if (!program->emplace(static_cast<int>(value), ms / 1000.0).second)
        {
            error = where + "note " + words[0] + " is given twice in one program";
            return false;
        }
    }
    offsets = parsed;
    return true;
}

bool readNoteOffsets(const std::string& path, QzNoteOffsets& offsets, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot read note offsets '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::string text;
    char buffer[4096];
    while (file.read(buffer, sizeof(buffer)) || file.gcount() > 0)
    {
        text.append(buffer, static_cast<std::size_t>(file.gcount()));
        if (text.size() > cMaxFileSize)
        {
            error = "note offsets '" + path + "' is too large (more than 1 MiB)";
            return false;
        }
    }
    if (file.bad())
    {
        error = "cannot read note offsets '" + path + "'";
        return false;
    }
    return parseNoteOffsets(text, "note offsets '" + path + "'", offsets, error);
}

std::string formatNoteOffsets(const QzNoteOffsets& offsets)
{
    std::string text = "# Median offset of each program's notes from the hits they were fitted\n"
                       "# on (note time minus hit time), written by qztympora-fit.\n"
                       "# qztympora-convert --align moves each note by minus its offset.\n";
    for (const auto& program : offsets)
    {
        text += "program " + std::to_string(program.first) + "\n";
        for (const auto& note : program.second)
        {
            char line[48];
            // +0.0 rather than -0.0 for offsets that round to nothing.
            const double ms = std::round(note.second * 10000.0) / 10.0;
            std::snprintf(line, sizeof(line), "%d %+.1fms\n", note.first, ms == 0.0 ? 0.0 : ms);
            text += line;
        }
    }
    return text;
}

bool addAligningShifts(const QzNoteOffsets& offsets, int program, std::map<int, double>& shifts)
{
    const auto found = offsets.find(program);
    if (found == offsets.end())
        return false;
    for (const auto& note : found->second)
        shifts.emplace(note.first, -note.second);
    return true;
}

bool parseNoteShift(const std::string& text, int& note, double& seconds, std::string& error)
{
    const std::string::size_type at = text.find('=');
    long n = 0;
    error = "--shift needs NOTE=OFFSET with a note 0 to 127 and an offset in ms or s, for "
            "example 36=-8ms, got '" +
            text + "'";
    if (at == std::string::npos || !qzParseInteger(text.substr(0, at), 0, 127, n))
        return false;
    std::string value = text.substr(at + 1);
    double scale = 1.0;
    if (value.size() > 2 && value.compare(value.size() - 2, 2, "ms") == 0)
    {
        scale = 0.001;
        value.resize(value.size() - 2);
    }
    else if (value.size() > 1 && value.back() == 's')
        value.resize(value.size() - 1);
    double v = 0.0;
    if (!qzParseNumber(value, v))
        return false;
    if (std::fabs(v * scale) > cMaxOffsetSeconds)
    {
        error = "--shift " + text + ": the offset must lie within 1 s";
        return false;
    }
    note = static_cast<int>(n);
    seconds = v * scale;
    error.clear();
    return true;
}
