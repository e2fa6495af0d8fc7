// Programs written out as a C++ source header: a count, the program names and
// a table of real parameter values, one row per program, under a comment line
// of the parameter names. The plug-in's debug-only program dump writes it for
// developers to read; the build writes the same form from the shipped drum
// bank as the plug-in's factory table (tools/factorygen), which it compiles in.
// A derived class supplies the programs; writing allocates nothing.
#pragma once

#include <cstdio>

class QzProgramDump
{
public:
    static constexpr int cNameSize = 24;

    virtual ~QzProgramDump() = default;

    // Writes the header to an open text file; false if writing failed. A
    // quote, a backslash or a control character in a name is escaped, so
    // the header always compiles.
    bool write(std::FILE* file) const;

    // Significant digits of every value: 7 reads well; 9 gives back every
    // 32-bit float exactly when the table is compiled.
    int significantDigits = 7;

protected:
    virtual int programCount() const = 0;
    virtual int parameterCount() const = 0;
    virtual const char* programName(int program) const = 0;
    // The column title, at most cNameSize - 1 characters and terminated.
    virtual void parameterName(int index, char* text) const = 0;
    // The value in the parameter's own unit.
    virtual double value(int program, int index) const = 0;
};
