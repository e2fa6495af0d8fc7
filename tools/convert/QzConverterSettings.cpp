#include "QzConverterSettings.h"

#include "QzParameterRows.h"
#include "QzParameterValue.h"
#include "QzSettingsFile.h"
#include "QzToolError.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace
{

// Hosts hand plug-ins 24-byte name buffers, so longer names arrive cut to 23
// characters; a longer name given in full still finds them.
constexpr std::size_t cCutNameLength = 23;

std::string lower(const std::string& s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string baseName(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void QzConverterSettings::apply()
{
    if (options.defaultBank)
        loadDefaultBank();
    else if (!options.bankPath.empty())
        loadBank();
    if (!options.bankPath.empty() && options.verbose && !options.quiet)
    {
        if (options.defaultBank)
            std::fprintf(err,
                         "loaded the shipped drum bank %s (--no-bank for the plug-in's own "
                         "defaults)\n",
                         options.bankPath.c_str());
        else
            std::fprintf(err, "loaded bank %s\n", options.bankPath.c_str());
    }
    if (!options.bankPath.empty() && !options.quiet)
    {
        const std::string note = QzSettingsFile::programCountNote(bank, host, options.bankPath);
        if (!note.empty())
            std::fprintf(err, "%s\n", qzPrintable(note).c_str());
    }
    if (!options.programByName.empty())
        host.setProgram(findProgram(options.programByName));
    if (options.program >= 0)
    {
        if (options.program >= host.getNumPrograms())
            throw QzToolError("program " + std::to_string(options.program) +
                              " does not exist: the plug-in has programs 0 to " +
                              std::to_string(host.getNumPrograms() - 1));
        if (!options.bankPath.empty())
            QzSettingsFile::requireBankProgram(bank, host, options.bankPath, options.program);
        host.setProgram(options.program);
    }
    if (!options.presetPath.empty())
        loadPreset();
    for (const std::string& setting : options.settings)
        applySetting(setting);
    if (!options.programName.empty())
        host.setProgramName(options.programName);
}

// A program by its name: exact, else without regard to case, else by a
// name the interface's text limit has cut short.
VstInt32 QzConverterSettings::findProgram(const std::string& name)
{
    // Only the programs that came from a loaded bank are its programs.
    std::vector<std::string> all;
    const VstInt32 count = bankPrograms >= 0 ? bankPrograms : host.getNumPrograms();
    for (VstInt32 p = 0; p < count; ++p)
        all.push_back(host.getProgramNameIndexed(p));
    for (std::size_t p = 0; p < all.size(); ++p)
        if (all[p] == name)
            return static_cast<VstInt32>(p);
    const std::string wanted = lower(name);
    for (bool cut : {false, true})
    {
        VstInt32 found = -1;
        int matches = 0;
        for (std::size_t p = 0; p < all.size(); ++p)
        {
            const std::string known = lower(all[p]);
            const bool same = cut ? known.size() >= cCutNameLength &&
                                        wanted.size() > known.size() &&
                                        wanted.compare(0, known.size(), known) == 0
                                  : known == wanted;
            if (same)
            {
                found = static_cast<VstInt32>(p);
                ++matches;
            }
        }
        if (matches == 1)
            return found;
        if (matches > 1)
            throw QzToolError(programOption() + name + ": " + std::to_string(matches) +
                              " programs have that name; give its number");
    }
    std::string known;
    for (std::size_t p = 0; p < all.size(); ++p)
        known += (p == 0 ? "" : ", ") + std::to_string(p) + " \"" + all[p] + "\"";
    throw QzToolError(programOption() + name + ": no program has that name (the programs are " +
                      known + ")");
}

// How a message names the program asked for: a session's track gives it
// after its file (--track FILE=PROGRAM), which its messages show already.
std::string QzConverterSettings::programOption() const
{
    return options.fromTrack ? "program " : "--program ";
}

void QzConverterSettings::loadBank()
{
    bank = QzSettingsFile::loadBank(host, options.bankPath);
    bankPrograms = QzSettingsFile::programsFromBank(bank, host);
    if (bank.currentProgram >= 0 && bank.currentProgram < host.getNumPrograms())
        host.setProgram(bank.currentProgram);
}

// Without settings options the shipped bank is wanted; when it cannot be
// used the user learns how to do without it.
void QzConverterSettings::loadDefaultBank()
{
    const char* const hint = "give --bank FILE.fxb, or --no-bank for the plug-in's own "
                             "default settings";
    if (options.bankPath.empty())
        throw QzToolError(std::string("cannot tell where this program lies, so not where the "
                                      "shipped drum bank is: ") +
                          hint);
    try
    {
        loadBank();
    }
    catch (const QzToolError& failure)
    {
        throw QzToolError(std::string(failure.what()) + " (the shipped drum bank, loaded " +
                          "when no settings are given; " + hint + ")");
    }
}

void QzConverterSettings::loadPreset()
{
    QzSettingsFile::loadProgram(host, options.presetPath);
}

const std::vector<std::string>& QzConverterSettings::parameterNames()
{
    if (names.empty())
        for (VstInt32 i = 0; i < host.getNumParams(); ++i)
            names.push_back(host.getParameterName(i));
    return names;
}

// By index, by exact name, without regard to case, or by a name the
// interface's text limit has cut short.
VstInt32 QzConverterSettings::findParameter(const std::string& name)
{
    const std::vector<std::string>& all = parameterNames();
    if (!name.empty() &&
        std::all_of(name.begin(), name.end(),
                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
    {
        const long index = name.size() < 10 ? std::strtol(name.c_str(), nullptr, 10) : -1;
        if (index >= 0 && index < static_cast<long>(all.size()))
            return static_cast<VstInt32>(index);
    }
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == name)
            return static_cast<VstInt32>(i);
    const std::string wanted = lower(name);
    VstInt32 found = -1;
    int matches = 0;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (lower(all[i]) == wanted)
        {
            found = static_cast<VstInt32>(i);
            ++matches;
        }
    if (matches == 0)
    {
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].size() >= cCutNameLength && wanted.size() > all[i].size() &&
                wanted.compare(0, all[i].size(), lower(all[i])) == 0)
            {
                found = static_cast<VstInt32>(i);
                ++matches;
            }
    }
    if (matches != 1)
        return -1;
    return found;
}

bool QzConverterSettings::tableKnows(VstInt32 index)
{
    // The host shows a name cut as the plug-in's getParameterName cuts it.
    return cParameterTable.isValidIndex(index) &&
           parameterNames()[index] ==
               std::string(cParameterTable.descriptor(index).name).substr(0, cCutNameLength);
}

void QzConverterSettings::applySetting(const std::string& setting)
{
    const std::string::size_type at = setting.find('=');
    const std::string name = setting.substr(0, at);
    const std::string written = setting.substr(at + 1);
    const VstInt32 index = findParameter(name);
    if (index < 0)
        throw QzToolError("--set " + setting + ": the plug-in has no parameter named '" + name +
                          "' (see --list-parameters)");
    if (!tableKnows(index))
        throw QzToolError("--set " + setting + ": the plug-in's parameter " +
                          std::to_string(index) + " is not '" +
                          cParameterTable.descriptor(index).name +
                          "' as in this converter's parameter table (a plug-in of another "
                          "version?)");
    float normalised = 0.0f;
    std::string error;
    if (!cParameterTable.readValue(index, written, QzValueReading(), normalised, error))
        throw QzToolError("--set " + setting + ": " + error);
    host.setParameter(index, normalised);
    const std::string label = host.getParameterLabel(index);
    if (options.verbose && !options.quiet)
        std::fprintf(err, "set %s to %s%s%s\n", parameterNames()[index].c_str(),
                     host.getParameterDisplay(index).c_str(), label.empty() ? "" : " ",
                     label.c_str());
}

// A band whose cutoff lies above half the rate runs with its cutoff
// lowered to half the rate, which can make it send a note for nearly
// every sample: the settings report says so for each band that is on.
void QzConverterSettings::warnLoweredCutoffs(float rate)
{
    if (options.quiet)
        return;
    const double nyquist = rate * 0.5;
    for (int band = 1;; ++band)
    {
        const VstInt32 state = findParameter("Band" + std::to_string(band) + "State");
        const VstInt32 cutoff = findParameter("Filter" + std::to_string(band) + "Cutoff");
        if (state < 0 || cutoff < 0)
            break;
        double hz = 0.0;
        int decimals = 0;
        if (host.getParameter(state) < 0.5f ||
            !parseDisplayNumber(host.getParameterDisplay(cutoff), hz, decimals) || hz <= nyquist)
            continue;
        std::fprintf(err,
                     "warning: band %d's filter cutoff %.0f Hz lies above half the rate of "
                     "%s (%ld Hz): the plug-in lowers it to %.0f Hz\n",
                     band, hz, baseName(options.input).c_str(), std::lround(rate), nyquist);
    }
}

void QzConverterSettings::listParameters(std::FILE* out)
{
    std::fprintf(out, "%5s  %-24s %-5s %s\n", "index", "name", "unit", "value");
    for (VstInt32 i = 0; i < host.getNumParams(); ++i)
    {
        // The unit from the table where the plug-in's parameter is the
        // table's. The value text is the plug-in's: its real value crosses
        // the interface only as that text (the normalised value converted
        // back can differ from it in the last digit).
        const std::string unit = tableKnows(i)
                                     ? cParameterTable.getRow(cParameterTable.rowOf(i)).unit
                                     : host.getParameterLabel(i);
        std::fprintf(out, "%5d  %-24s %-5s %s\n", static_cast<int>(i), parameterNames()[i].c_str(),
                     unit.c_str(), host.getParameterDisplay(i).c_str());
    }
    std::fflush(out);
}
