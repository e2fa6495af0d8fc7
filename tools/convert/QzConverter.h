// One run of qztympora-convert: load the plug-in, apply the settings, save
// or list them, convert the input, and put the outputs in place.
#pragma once

#include "QzConvertOptions.h"
#include "QzTrackConversion.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

// Returns the exit status: 0 on success, 1 on failure after printing one
// line to err. Results and listings go to out, progress and the settings
// report to err.
int runConverter(const QzConvertOptions& options, std::FILE* out, std::FILE* err);

// runConverter, adding the input frames converted to frames as it goes (any
// thread: several conversions may count into one total).
int runConverterCounting(const QzConvertOptions& options, std::FILE* out, std::FILE* err,
                         std::atomic<std::int64_t>& frames);

// Checks the run's files before anything is read: no output may be an input
// (the recording or tracks, the bank and the offsets beside it, the preset)
// or another output, whatever the spelling of their paths. Throws
// QzToolError with one line naming both.
void checkConverterFiles(const QzConvertOptions& options);

// Converts options.input as one track of a session: the settings as run
// gives them (with options.programByName, when set, selecting the program
// of that name), the events kept in track instead of written; no other
// output is made, and reports go to err unless options.quiet. Throws
// QzToolError with one line on failure.
void convertTrack(const QzConvertOptions& options, QzTrackConversion& track, std::FILE* err);
