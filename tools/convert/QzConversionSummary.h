// The one line a conversion ends with: the recording, its notes per note
// number, the audio's length, the MIDI file, the tempo --tempo auto found
// and the speed. On standard output, or on standard error when an output
// is written to standard output itself (-o /dev/stdout).
#pragma once

#include "QzConvertOptions.h"
#include "QzNoteStream.h"

#include <cstdio>
#include <string>

// tempoText: what --tempo auto found (QzTempoEstimator::summaryText), or
// empty.
void qzPrintConversionSummary(const QzConvertOptions& options, const QzNoteStream& notes,
                              double audioSeconds, double elapsedSeconds,
                              const std::string& tempoText, std::FILE* out, std::FILE* err);
