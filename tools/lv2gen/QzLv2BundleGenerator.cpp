// Writes the LV2 bundle's Turtle files at build time: the manifest, the
// plug-in description with one control port per parameter of the table, and
// the factory programs as presets. The values come from a plug-in instance
// itself, so the ports' defaults are the first factory program's, as the
// instance starts. With a UI module, the manifest also declares the editor
// as the plug-in's X11 UI, with the features it needs of a host.
//
//   qz_lv2gen <bundle directory> <module file name> [<UI module file name>]
#include "QzLv2Plugin.h"
#include "QzLv2Ui.h"
#include "QzParameterTable.h"
#include "QzTymporaCore.h"
#include "QzTymporaFace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The plug-in's core with nowhere for its notes and delay: the generator
// reads only its parameters and programs.
class SilentFace final : public QzTymporaFace
{
    void queueNoteEvents(const QzNoteEvent*, std::int32_t, std::int32_t) override {}
    void delayChanged(std::int32_t, bool) override {}
};

// A decimal literal, never in exponent form: Turtle reads a number with an
// exponent as an xsd:double, which a host hands on as a double and not as
// the port's float (lilv's preset states do), so a preset's small value
// (a filter gain far down its range) would be lost. Nine significant digits
// give the float back.
std::string turtleNumber(float value)
{
    const double v = static_cast<double>(value);
    int decimals = 9;
    if (v != 0.0)
        decimals = std::max(1, 8 - static_cast<int>(std::floor(std::log10(std::fabs(v)))));
    char text[128];
    std::snprintf(text, sizeof(text), "%.*f", decimals, v);
    std::string s = text;
    // Trailing zeros go, one digit after the point stays.
    const std::size_t point = s.find('.');
    std::size_t end = s.size();
    while (end > point + 2 && s[end - 1] == '0')
        --end;
    return s.substr(0, end);
}

std::string turtleString(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// A port symbol from the parameter's name: letters, digits and '_', not
// starting with a digit, unique in the plug-in.
std::vector<std::string> portSymbols(QzTymporaCore& plugin)
{
    std::vector<std::string> symbols;
    std::set<std::string> used = {"in_left",  "in_right", "out_left", "out_right",
                                  "midi_out", "latency",  "midi_in"};
    for (std::int32_t i = 0; i < par_NumOfParams; ++i)
    {
        char name[64] = {};
        plugin.getParameterName(i, name);
        std::string symbol;
        for (const char* c = name; *c != 0; ++c)
        {
            const bool word = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                              (*c >= '0' && *c <= '9') || *c == '_';
            symbol += word ? *c : '_';
        }
        if (symbol.empty() || (symbol[0] >= '0' && symbol[0] <= '9'))
            symbol = "p_" + symbol;
        const std::string base = symbol;
        for (int n = 2; used.count(symbol) != 0; ++n)
            symbol = base + "_" + std::to_string(n);
        used.insert(symbol);
        symbols.push_back(symbol);
    }
    return symbols;
}

const char* const cPrefixes = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                              "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                              "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                              "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                              "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
                              "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                              "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                              "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                              "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                              "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

std::string presetUri(int program)
{
    // Two digits, so that hosts listing presets by URI list them in order.
    char number[16];
    std::snprintf(number, sizeof(number), "%02d", program + 1);
    return std::string(QzLv2Plugin::cUri) + "#factory" + number;
}

std::string programName(QzTymporaCore& plugin, int program)
{
    char name[QzTymporaCore::cProgramNameSize + 1] = {};
    plugin.getStoredProgramName(program, name);
    return name;
}

// The editor: embedded in the host's parent window, driven by the host's
// idle calls, reading the running instance (instance-access); it asks for
// its size through ui:resize and tells grabs through ui:touch where the host
// offers them, and has one size only.
void writeUi(std::ostream& out, const std::string& uiModule)
{
    out << "\n<" << QzLv2Ui::cUri << ">\n    a ui:X11UI ;\n"
        << "    lv2:binary <" << uiModule << "> ;\n"
        << "    lv2:requiredFeature ui:parent , ui:idleInterface , <" << QzLv2Ui::cInstanceAccessUri
        << "> ;\n"
        << "    lv2:optionalFeature ui:resize , ui:touch , ui:noUserResize ;\n"
        << "    lv2:extensionData ui:idleInterface .\n";
}

void writeManifest(std::ostream& out, QzTymporaCore& plugin, const std::string& module,
                   const std::string& uiModule)
{
    out << cPrefixes;
    out << "<" << QzLv2Plugin::cUri << ">\n    a lv2:Plugin ;\n"
        << "    lv2:binary <" << module << "> ;\n";
    if (!uiModule.empty())
        out << "    ui:ui <" << QzLv2Ui::cUri << "> ;\n";
    out << "    rdfs:seeAlso <qztympora.ttl> .\n";
    if (!uiModule.empty())
        writeUi(out, uiModule);
    for (int p = 0; p < QzTymporaCore::cNumOfPrograms; ++p)
        out << "\n<" << presetUri(p) << ">\n    a pset:Preset ;\n    lv2:appliesTo <"
            << QzLv2Plugin::cUri << "> ;\n    rdfs:label " << turtleString(programName(plugin, p))
            << " ;\n    rdfs:seeAlso <presets.ttl> .\n";
}

void writeAudioPort(std::ostream& out, std::uint32_t index, bool input, const char* symbol,
                    const char* name)
{
    out << "    [\n        a lv2:AudioPort , " << (input ? "lv2:InputPort" : "lv2:OutputPort")
        << " ;\n        lv2:index " << index << " ;\n        lv2:symbol \"" << symbol
        << "\" ;\n        lv2:name \"" << name << "\"\n    ] ,\n";
}

void writeDescription(std::ostream& out, QzTymporaCore& plugin,
                      const std::vector<std::string>& symbols)
{
    const char* const effectName = QzTymporaCore::effectName();
    out << cPrefixes;
    out << "<" << QzLv2Plugin::cUri << ">\n    a lv2:Plugin , lv2:AnalyserPlugin ;\n"
        << "    doap:name " << turtleString(effectName) << " ;\n"
        // Hosts show the maintainer's name beside the plug-in's, as VST 2
        // hosts show the vendor string.
        << "    doap:maintainer [\n        foaf:name "
        << turtleString(QzTymporaCore::vendorName()) << "\n    ] ;\n"
        << "    lv2:requiredFeature urid:map ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable ;\n"
        << "    lv2:extensionData state:interface ;\n"
        << "    lv2:port\n";
    writeAudioPort(out, QzLv2Plugin::cPortInputLeft, true, "in_left", "Input left");
    writeAudioPort(out, QzLv2Plugin::cPortInputRight, true, "in_right", "Input right");
    writeAudioPort(out, QzLv2Plugin::cPortOutputLeft, false, "out_left", "Output left");
    writeAudioPort(out, QzLv2Plugin::cPortOutputRight, false, "out_right", "Output right");
    out << "    [\n        a atom:AtomPort , lv2:OutputPort ;\n"
        << "        atom:bufferType atom:Sequence ;\n        atom:supports midi:MidiEvent ;\n"
        << "        lv2:index " << QzLv2Plugin::cPortMidiOut << " ;\n"
        << "        lv2:symbol \"midi_out\" ;\n        lv2:name \"MIDI out\"\n    ] ,\n";
    out << "    [\n        a lv2:ControlPort , lv2:OutputPort ;\n"
        << "        lv2:designation lv2:latency ;\n"
        << "        lv2:portProperty lv2:reportsLatency , lv2:integer ;\n"
        << "        lv2:index " << QzLv2Plugin::cPortLatency << " ;\n"
        << "        lv2:symbol \"latency\" ;\n        lv2:name \"Latency\" ;\n"
        << "        lv2:minimum 0 ;\n        lv2:maximum 1000000\n    ] ,\n";
    out << "    [\n        a atom:AtomPort , lv2:InputPort ;\n"
        << "        atom:bufferType atom:Sequence ;\n        atom:supports midi:MidiEvent ;\n"
        << "        lv2:index " << QzLv2Plugin::cPortMidiIn << " ;\n"
        << "        lv2:symbol \"midi_in\" ;\n        lv2:name \"MIDI in\"\n    ]";
    for (std::int32_t i = 0; i < par_NumOfParams; ++i)
    {
        char name[64] = {};
        plugin.getParameterName(i, name);
        out << " ,\n    [\n        a lv2:ControlPort , lv2:InputPort ;\n"
            << "        lv2:index " << QzLv2Plugin::cPortFirstParameter + i << " ;\n"
            << "        lv2:symbol \"" << symbols[i] << "\" ;\n"
            << "        lv2:name " << turtleString(name) << " ;\n"
            << "        lv2:default " << turtleNumber(plugin.getParameter(i)) << " ;\n"
            << "        lv2:minimum 0.0 ;\n        lv2:maximum 1.0\n    ]";
    }
    out << " .\n";
}

void writePresets(std::ostream& out, QzTymporaCore& plugin, const std::vector<std::string>& symbols)
{
    out << cPrefixes;
    for (int p = 0; p < QzTymporaCore::cNumOfPrograms; ++p)
    {
        out << "<" << presetUri(p) << ">\n    a pset:Preset ;\n    lv2:appliesTo <"
            << QzLv2Plugin::cUri << "> ;\n    rdfs:label " << turtleString(programName(plugin, p))
            << " ;\n    lv2:port";
        for (std::int32_t i = 0; i < par_NumOfParams; ++i)
            out << (i == 0 ? " " : " ,\n        ") << "[ lv2:symbol \"" << symbols[i]
                << "\" ; pset:value " << turtleNumber(plugin.getStoredParameter(p, i)) << " ]";
        out << " .\n\n";
    }
}

bool writeFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
    file.close();
    if (!file)
    {
        std::fprintf(stderr, "qz_lv2gen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
    {
        std::fprintf(stderr, "usage: qz_lv2gen <bundle directory> <module file name> "
                             "[<UI module file name>]\n");
        return 2;
    }
    const std::string bundle = argv[1];
    SilentFace face;
    QzTymporaCore plugin(face);
    // Program 0 selected, as each face starts.
    plugin.setProgram(0);
    const std::vector<std::string> symbols = portSymbols(plugin);
    std::ostringstream manifest, description, presets;
    writeManifest(manifest, plugin, argv[2], argc == 4 ? argv[3] : "");
    writeDescription(description, plugin, symbols);
    writePresets(presets, plugin, symbols);
    const bool written = writeFile(bundle + "/manifest.ttl", manifest.str()) &&
                         writeFile(bundle + "/qztympora.ttl", description.str()) &&
                         writeFile(bundle + "/presets.ttl", presets.str());
    return written ? 0 : 1;
}
