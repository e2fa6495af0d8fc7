// One run of qztympora-fit: read the recordings and their truth, search each
// band's settings through the hosted plug-in, fit the velocity companders,
// report and write the bank.
#pragma once

#include "QzFitOptions.h"

#include <cstdio>

// Returns the exit status: 0 on success, 1 on failure after printing one
// line to err. The summary table goes to out, progress to err.
int runFitter(const QzFitOptions& options, std::FILE* out, std::FILE* err);
