// The programs a new plug-in offers after program 0 ("Default"): those of the
// shipped drum bank (presets/QzTympora-drums.fxb), in the bank's order. The
// build generates their table from the bank (tools/factorygen), so the two
// never drift apart.
#pragma once

class QzFactoryPrograms
{
public:
    // How many programs the bank offers (its trailing untouched "Default"
    // programs left out).
    static int count();
    // Program 0 .. count() - 1: its name, and the real value (in the
    // parameter's own unit) of a parameter index 0 .. 460.
    static const char* name(int program);
    static float value(int program, int index);
};
