// The converter's settings of the hosted plug-in, from the command line: the
// bank (the shipped drum bank unless told otherwise), the program by number
// or name, a program file, each --set by parameter name and value as users
// write it, and the program's name; the settings report on standard error;
// finding parameters by name; the parameter list. One thread; the host is
// the converter's first instance.
#pragma once

#include "QzConvertOptions.h"
#include "QzPluginHost.h"
#include "QzVstFile.h"

#include <cstdio>
#include <string>
#include <vector>

class QzConverterSettings
{
public:
    QzConverterSettings(const QzConvertOptions& options, QzPluginHost& host, std::FILE* err)
        : options(options), host(host), err(err)
    {
    }

    // Applies the options' settings in their order; QzToolError with one line
    // for anything that cannot be used.
    void apply();

    // By index, by exact name, without regard to case, or by a name the
    // interface's text limit has cut short; -1 when none or several match.
    VstInt32 findParameter(const std::string& name);

    // After the rate is set: a line for each band that is on whose cutoff
    // lies above half the rate (unless quiet).
    void warnLoweredCutoffs(float rate);

    // Index, full name, unit and value text of every parameter, band by
    // band, then the globals.
    void listParameters(std::FILE* out);
    // Number, name and sending bands' notes of every program.
    void listPrograms(std::FILE* out);

private:
    VstInt32 findProgram(const std::string& name);
    std::string programOption() const;
    void loadBank();
    void loadDefaultBank();
    void loadPreset();
    const std::vector<std::string>& parameterNames();
    // Whether the hosted plug-in's parameter is the one the parameter table
    // has at that index (by the name the host shows).
    bool tableKnows(VstInt32 index);
    void applySetting(const std::string& setting);

    const QzConvertOptions& options;
    QzPluginHost& host;
    std::FILE* err;
    std::vector<std::string> names;
    std::string report; // the lines of the settings report, written by apply
    // The programs that came from the loaded bank (0 to this minus one);
    // all of the plug-in's when no bank was loaded.
    VstInt32 bankPrograms = -1;
    QzVstFile::Bank bank;
};
