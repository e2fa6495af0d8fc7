// qztympora-convert --track FILE=PROGRAM ...: a multitrack session. Every
// recording (one microphone of a drum kit) is converted on its own, with its
// program of the bank and through instances of its own, all at once and on
// one time line; then, unless switched off, bleed rejection drops the notes
// that are no more than what the other microphones' simultaneous hits leak
// into their bands (QzBleedRejection.h); and one type-1 MIDI file is written
// with a tempo track and a track per recording.
#pragma once

#include "QzBleedRejection.h"
#include "QzConvertOptions.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Returns the exit status as runConverter does: 0, or 1 after one line on
// err. The summary goes to out, the settings report to err.
int runSession(const QzConvertOptions& options, std::FILE* out, std::FILE* err);

// What a session's track kept: for judging the session (qztympora-fit).
struct QzSessionNote
{
    double seconds = 0.0;
    int note = 0;
    int velocity = 0;
};

struct QzSessionTrackNotes
{
    std::string path;
    int program = 0;
    std::string programName;
    std::vector<int> notesSent;      // the note numbers the program's bands send
    std::vector<QzSessionNote> kept; // note-ons in time order
    std::map<int, long> dropped;     // note-ons dropped as bleed, by note
};

// Converts the session as runSession does, writing nothing and reporting
// nothing: the notes every track keeps. Throws QzToolError on failure.
std::vector<QzSessionTrackNotes> convertSession(const QzConvertOptions& options);

// A session's bleed rejection as learned from converting it once: tells
// which notes of one track, in place of its own (a fitting candidate's),
// would be kept. Safe to ask from several threads at once.
class QzSessionBleed
{
public:
    // seconds ascending; every note is kept when the track sent no such
    // note in the conversion (its band's levels are unknown).
    std::vector<bool> keeps(std::size_t track, int note, const std::vector<double>& seconds) const;

    std::vector<QzBleedChannel> channels;
    QzBleedRejection rejection;
    std::map<std::pair<std::size_t, int>, std::size_t> channelOf; // (track, note) -> channel
};

// Converts the session with bleed rejection and keeps what it learned; null
// when there is nothing to reject (one track, or rejection off).
std::shared_ptr<const QzSessionBleed> convertSessionForBleed(const QzConvertOptions& options);
