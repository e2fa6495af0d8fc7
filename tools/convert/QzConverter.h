// One run of qztympora-convert: load the plug-in, apply the settings, save
// or list them, convert the input, and put the outputs in place.
#pragma once

#include "QzConvertOptions.h"

#include <cstdio>

// Returns the exit status: 0 on success, 1 on failure after printing one
// line to err. Results and listings go to out, progress and the settings
// report to err.
int runConverter(const QzConvertOptions& options, std::FILE* out, std::FILE* err);
