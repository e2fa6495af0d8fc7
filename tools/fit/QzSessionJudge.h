// qztympora-fit --track FILE=PROGRAM ... TRUTH --evaluate: judges the
// programs of a multitrack session as the converter converts it (each track
// with its program, bleed rejection between the tracks unless switched off)
// against the session's one ground truth, every track on the notes its
// program sends.
#pragma once

#include "QzConvertOptions.h"
#include "QzFitOptions.h"

#include <cstdio>

// The converter's options that convert a session as the fitting tool's
// options say (plug-in, bank, bleed rejection, level, attack, shifts).
QzConvertOptions sessionConvertOptions(const QzFitOptions& options, const QzFitSession& session);

// Prints a row per program and note over all sessions: hits, F, precision
// and recall at +-20 ms and +-50 ms, the soft hits (velocity below 50)
// found, and the notes bleed rejection dropped. Throws QzToolError on
// failure.
void judgeSession(const QzFitOptions& options, std::FILE* out, std::FILE* err);
