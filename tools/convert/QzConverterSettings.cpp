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
    // The report (with --verbose) is written once everything is applied: a
    // setting that cannot be used fails with its one line alone.
    report.clear();
    if (options.defaultBank)
        loadDefaultBank();
    else if (!options.bankPath.empty())
        loadBank();
    if (!options.bankPath.empty())
        report += options.defaultBank ? "loaded the shipped drum bank " + options.bankPath +
                                            " (--no-bank for the plug-in's own defaults)\n"
                                      : "loaded bank " + options.bankPath + "\n";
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
    if (options.verbose && !options.quiet)
        std::fputs(report.c_str(), err);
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
    // A value shown as a word ("Off") has no unit.
    const std::string shown = host.getParameterDisplay(index);
    double number = 0.0;
    int decimals = 0;
    const std::string label =
        parseDisplayNumber(shown, number, decimals) ? host.getParameterLabel(index) : "";
    report += "set " + parameterNames()[index] + " to " + shown + (label.empty() ? "" : " ") +
              label + " in program " + std::to_string(host.getProgram()) + " \"" +
              host.getProgramName() + "\"\n";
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

// The parameters grouped as a user reads them: band by band, each band's
// kinds in the table's order, then the globals (and any the table does not
// know, by index). The names in full, as --set takes them.
void QzConverterSettings::listParameters(std::FILE* out)
{
    const VstInt32 count = host.getNumParams();
    std::vector<std::pair<std::string, std::vector<VstInt32>>> groups;
    for (int band = 0; band < cNumOfBands; ++band)
    {
        std::vector<VstInt32> indices;
        for (int row = 0; row < cParameterTable.getRowCount(); ++row)
            if (cParameterTable.getRow(row).perBand &&
                cParameterTable.firstIndexOfRow(row) + band < count)
                indices.push_back(cParameterTable.firstIndexOfRow(row) + band);
        groups.push_back({"band " + std::to_string(band + 1), indices});
    }
    std::vector<VstInt32> globals, others;
    for (VstInt32 i = 0; i < count; ++i)
        if (!cParameterTable.isValidIndex(i))
            others.push_back(i);
        else if (cParameterTable.bandOf(i) < 0)
            globals.push_back(i);
    groups.push_back({"globals", globals});
    if (!others.empty())
        groups.push_back({"not in this converter's table", others});

    const auto nameOf = [this](VstInt32 i) {
        return tableKnows(i) ? std::string(cParameterTable.descriptor(i).name)
                             : parameterNames()[i];
    };
    int width = 4;
    for (VstInt32 i = 0; i < count; ++i)
        width = std::max(width, static_cast<int>(nameOf(i).size()));
    std::fprintf(out, "%5s  %-*s  %-5s %s\n", "index", width, "name", "unit", "value");
    for (const auto& group : groups)
    {
        if (group.second.empty())
            continue;
        std::fprintf(out, "%s\n", group.first.c_str());
        for (VstInt32 i : group.second)
        {
            // The unit from the table where the plug-in's parameter is the
            // table's. The value text is the plug-in's: its real value
            // crosses the interface only as that text (the normalised value
            // converted back can differ from it in the last digit).
            const std::string unit = tableKnows(i)
                                         ? cParameterTable.getRow(cParameterTable.rowOf(i)).unit
                                         : host.getParameterLabel(i);
            std::fprintf(out, "%5d  %-*s  %-5s %s\n", static_cast<int>(i), width, nameOf(i).c_str(),
                         unit.c_str(), host.getParameterDisplay(i).c_str());
        }
    }
    std::fflush(out);
}

// Every program of the plug-in as it now holds them: number, name and the
// notes its bands send (with a band's ring note); the current one marked. The current program is
// current again afterwards.
void QzConverterSettings::listPrograms(std::FILE* out)
{
    const VstInt32 current = host.getProgram();
    std::fprintf(out, "%7s  %-24s %s\n", "program", "name", "bands that send notes");
    for (VstInt32 p = 0; p < host.getNumPrograms(); ++p)
    {
        host.setProgram(p);
        std::string notes;
        int bands = 0;
        for (int band = 1; band <= cNumOfBands; ++band)
        {
            const std::string b = std::to_string(band);
            const VstInt32 on = findParameter("Band" + b + "State");
            const VstInt32 midi = findParameter("MIDI" + b + "State");
            const VstInt32 note = findParameter("Drum" + b + "MIDINoteNumber");
            if (on < 0 || midi < 0 || note < 0 || host.getParameter(on) < 0.5f ||
                host.getParameter(midi) < 0.5f)
                continue;
            ++bands;
            notes += (notes.empty() ? "" : ", ") + host.getParameterDisplay(note);
            // A band judging its hits sends its ring note for those that ring.
            const VstInt32 ringTime = findParameter("Ring" + b + "Time");
            const VstInt32 ringNote = findParameter("Ring" + b + "Note");
            if (ringTime >= 0 && ringNote >= 0 && host.getParameter(ringTime) > 0.0f)
                notes += " (" + host.getParameterDisplay(ringNote) + " ringing)";
        }
        const std::string sending =
            bands == 0
                ? "none"
                : std::to_string(bands) + (bands == 1 ? " band, note " : " bands, notes ") + notes;
        std::fprintf(out, "%c%6d  %-24s %s\n", p == current ? '*' : ' ', static_cast<int>(p),
                     ("\"" + host.getProgramName() + "\"").c_str(), sending.c_str());
    }
    host.setProgram(current);
    std::fflush(out);
}
