// Programs written out as a C++ source header: a count, the program names and
// a table of real parameter values, one row per program, under a comment line
// of the parameter names. The plug-in's debug-only program dump writes it for
// developers to read; the build writes the same form from the shipped drum
// bank as the plug-in's factory table (tools/factorygen), which it compiles in.
#pragma once

#include <cstdio>

struct QzProgramDump
{
    int programCount = 0;
    int parameterCount = 0;
    // programCount names.
    const char* const* programNames = nullptr;
    // parameterCount column titles.
    const char* const* parameterNames = nullptr;
    // programCount rows of parameterCount real values.
    const double* values = nullptr;
    // Significant digits of every value: 7 reads well; 9 gives back every
    // 32-bit float exactly when the table is compiled.
    int significantDigits = 7;

    // Writes the header to an open text file; false if writing failed. A
    // quote, a backslash or a control character in a name is escaped, so
    // the header always compiles.
    bool write(std::FILE* file) const;
};
