// Several recordings converted at once: qztympora-convert a.wav b.wav -o
// OUTDIR/. Each file is converted as it would be alone (the same settings,
// its own level calibration, its own instances), into OUTDIR/NAME.mid and,
// with --csv-dir, DIR/NAME.csv; as many files at a time as --threads allows
// (default: the processors), one instance each. One progress bar shows
// the frames of all files; each file gets its summary line, or its one
// line of failure, when it is done; a file that fails leaves no output of
// its own and stops no other.
#pragma once

#include "QzConvertOptions.h"

#include <cstdio>
#include <string>

// Whether an output path names a folder: it ends in '/' or is one.
bool qzNamesFolder(const std::string& path);

// The output in folder for an input: the input's file name with its
// extension replaced by extension (".mid").
std::string qzBatchOutputName(const std::string& folder, const std::string& input,
                              const std::string& extension);

// Converts options.batchInputs. Returns 0 when every file was converted, 1
// when any failed (after the others were written).
int runBatch(const QzConvertOptions& options, std::FILE* out, std::FILE* err);
