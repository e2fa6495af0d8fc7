// The hits a recording really holds, read from a Standard MIDI File (its
// note-ons, timed through its tempo map, with their velocities) or from a
// CSV file with a header line: a time column ("time_s" or "time", in
// seconds), a "note" column and, optionally, a "velocity" column (1 to 127)
// or a "level" column (0 to 1, taken as velocity level × 127). Other columns
// are ignored, so the files of qztympora-drumgen and of the converter's --csv
// (whose note-on lines are the ones with "on" in an "event" column) and
// --output both serve.
#pragma once

#include <map>
#include <string>
#include <vector>

struct QzTruthHit
{
    double seconds = 0.0;
    double velocity = 0.0; // 0 when the file gives none
    // A hit that need not be found: a note on it counts neither way.
    bool optional = false;
};

struct QzGroundTruth
{
    // Hits of each note, in time order.
    std::map<int, std::vector<QzTruthHit>> notes;
    bool hasVelocity = false;
    // Hits given more than once (the same note at the same time), left out
    // when read.
    std::size_t duplicates = 0;

    std::size_t countHits() const;
    // Leaves out the hits after seconds (past a recording's end); gives how
    // many.
    std::size_t dropHitsAfter(double seconds);
    // Marks the hits quieter than velocity as optional.
    void setMinimumVelocity(double velocity);
};

// Reads path, as MIDI when it begins with "MThd" (a CSV file may begin with
// a UTF-8 byte-order mark); files over 64 MiB are refused. aliases maps a note of the file to the
// note it counts as (for example an open hi-hat, 46, as a hi-hat, 42). Returns false with a
// one-line reason for a file that cannot be read, lacks a column, has a malformed line, or lists no
// hits.
bool readGroundTruth(const std::string& path, const std::map<int, int>& aliases,
                     QzGroundTruth& truth, std::string& error);
