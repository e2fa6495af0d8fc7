#include "QzGroundTruth.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace
{

std::vector<std::string> splitLine(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream stream(line);
    while (std::getline(stream, field, ','))
    {
        const std::string::size_type first = field.find_first_not_of(" \t\r\"");
        const std::string::size_type last = field.find_last_not_of(" \t\r\"");
        fields.push_back(first == std::string::npos ? std::string()
                                                    : field.substr(first, last - first + 1));
    }
    return fields;
}

bool toNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(value);
}

int column(const std::vector<std::string>& header, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        for (std::size_t i = 0; i < header.size(); ++i)
            if (header[i] == name)
                return static_cast<int>(i);
    return -1;
}

} // namespace

std::size_t QzGroundTruth::countHits() const
{
    std::size_t count = 0;
    for (const auto& note : notes)
        count += note.second.size();
    return count;
}

bool readGroundTruth(const std::string& path, const std::map<int, int>& aliases,
                     QzGroundTruth& truth, std::string& error)
{
    std::ifstream file(path);
    if (!file)
    {
        error = "cannot read ground truth '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::string line;
    if (!std::getline(file, line))
    {
        error = "ground truth '" + path + "' is empty: it needs a header line and one line per hit";
        return false;
    }
    const std::vector<std::string> header = splitLine(line);
    const int timeColumn = column(header, {"time_s", "time"});
    const int noteColumn = column(header, {"note"});
    const int velocityColumn = column(header, {"velocity"});
    const int levelColumn = column(header, {"level"});
    const int eventColumn = column(header, {"event"});
    if (timeColumn < 0 || noteColumn < 0)
    {
        error = "ground truth '" + path +
                "' has no 'time_s' (or 'time') and 'note' columns in its header line";
        return false;
    }

    QzGroundTruth read;
    read.hasVelocity = velocityColumn >= 0 || levelColumn >= 0;
    long lineNumber = 1;
    while (std::getline(file, line))
    {
        ++lineNumber;
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        const std::vector<std::string> fields = splitLine(line);
        auto field = [&](int c)
        { return c >= 0 && c < static_cast<int>(fields.size()) ? fields[c] : std::string(); };
        if (eventColumn >= 0 && field(eventColumn) != "on")
            continue;
        double seconds = 0.0, note = 0.0, velocity = 0.0;
        const bool good = toNumber(field(timeColumn), seconds) && seconds >= 0.0 &&
                          toNumber(field(noteColumn), note) && note >= 0.0 && note <= 127.0 &&
                          note == std::floor(note);
        bool goodVelocity = true;
        if (velocityColumn >= 0)
            goodVelocity =
                toNumber(field(velocityColumn), velocity) && velocity >= 0.0 && velocity <= 127.0;
        else if (levelColumn >= 0)
        {
            goodVelocity =
                toNumber(field(levelColumn), velocity) && velocity >= 0.0 && velocity <= 1.0;
            velocity *= 127.0;
        }
        if (!good || !goodVelocity)
        {
            error = "ground truth '" + path + "' line " + std::to_string(lineNumber) +
                    ": needs a time of 0 s or more, a note 0 to 127" +
                    (read.hasVelocity ? " and a velocity 0 to 127 (level 0 to 1)" : "") +
                    ", got '" + line + "'";
            return false;
        }
        int n = static_cast<int>(note);
        const auto alias = aliases.find(n);
        if (alias != aliases.end())
            n = alias->second;
        read.notes[n].push_back({seconds, velocity});
    }
    if (read.countHits() == 0)
    {
        error = "ground truth '" + path + "' lists no hits";
        return false;
    }
    for (auto& note : read.notes)
        std::stable_sort(note.second.begin(), note.second.end(),
                         [](const QzTruthHit& a, const QzTruthHit& b)
                         { return a.seconds < b.seconds; });
    truth = read;
    return true;
}
