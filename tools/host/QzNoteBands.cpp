/*
 * Works out from a hosted plug-in's parameter names and display texts which band sends each MIDI
 * note, and with what filter. qzNoteBands finds a band's parameters by name, skips bands that are
 * off or incomplete, and builds one QzOnsetBand per note; the two functions after it read single
 * timing settings the same way. Values come from the displayed text, as the host's own values are
 * normalised.
 */
#include "QzNoteBands.h"

#include "QzParameterValue.h"
#include "QzPluginHost.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

constexpr int cBands = 24;
// Enough steps of a normalised value to meet each of the filter types.
constexpr int cTypeSteps = 64;

double numberOf(QzPluginHost& host, VstInt32 index, double otherwise)
{
    double number = 0.0;
    int decimals = 0;
    return parseDisplayNumber(host.getParameterDisplay(index), number, decimals) ? number
                                                                                 : otherwise;
}

} // namespace

std::map<int, QzOnsetBand> qzNoteBands(QzPluginHost& host, float sampleRateHz)
{
    std::map<int, QzOnsetBand> bands;
    std::map<std::string, VstInt32> indices;
    // Names are collected once, so each lookup below needs no pass over the host. If two
    // parameters share a name, the later index wins.
    for (VstInt32 i = 0; i < host.getNumParams(); ++i)
        indices[host.getParameterName(i)] = i;
    const auto indexOf = [&indices](const char* kind, int band, const char* rest)
    {
        const auto found = indices.find(kind + std::to_string(band) + rest);
        return found == indices.end() ? VstInt32(-1) : found->second;
    };
    std::vector<std::string> types;
    for (int band = 1; band <= cBands; ++band)
    {
        const VstInt32 state = indexOf("Band", band, "State");
        const VstInt32 midi = indexOf("MIDI", band, "State");
        const VstInt32 note = indexOf("Drum", band, "MIDINoteNumber");
        const VstInt32 type = indexOf("Filter", band, "Type");
        const VstInt32 cutoff = indexOf("Filter", band, "Cutoff");
        const VstInt32 q = indexOf("Filter", band, "Q");
        const VstInt32 gain = indexOf("Filter", band, "Gain");
        if (state < 0 || midi < 0 || note < 0 || type < 0 || cutoff < 0 || q < 0 || gain < 0)
            continue;
        if (host.getParameter(state) < 0.5f || host.getParameter(midi) < 0.5f)
            continue;
        const double noteNumber = numberOf(host, note, -1.0);
        if (noteNumber < 0.0 || noteNumber > 127.0)
            continue;
        const int noteIndex = static_cast<int>(noteNumber);
        // The first band to claim a note keeps it, and a ring note entered by an earlier band
        // claims it as well.
        if (bands.count(noteIndex) != 0)
            continue;
        // The filter types in the order of their values, the same for every
        // band; the band's is the one its text shows.
        const std::string shown = host.getParameterDisplay(type);
        // Filled at the first band that gets this far and reused for the others. The sweep changes
        // the live parameter, so its setting is saved first and put back afterwards; the shown
        // text must be read before it.
        if (types.empty())
        {
            const float setting = host.getParameter(type);
            for (int step = 0; step <= cTypeSteps; ++step)
            {
                host.setParameter(type, static_cast<float>(step) / cTypeSteps);
                const std::string text = host.getParameterDisplay(type);
                // Neighbouring steps that show the same text make one entry, so a type's position
                // in the list is its index, however many steps it spans.
                if (types.empty() || types.back() != text)
                    types.push_back(text);
            }
            host.setParameter(type, setting);
        }
        int typeIndex = -1;
        for (std::size_t t = 0; t < types.size(); ++t)
            if (types[t] == shown)
                typeIndex = static_cast<int>(t);
        if (typeIndex < 0)
            continue;
        // The numbers given here stand in when a display text cannot be read as a number.
        const QzOnsetBand onset(sampleRateHz, typeIndex, numberOf(host, cutoff, 1000.0),
                                numberOf(host, q, 0.7), numberOf(host, gain, 0.0));
        bands.emplace(noteIndex, onset);
        // A band judging its hits sends its ring note from the same band.
        const VstInt32 ringTime = indexOf("Ring", band, "Time");
        const VstInt32 ringNote = indexOf("Ring", band, "Note");
        // A ring time of 0 or one that cannot be read means no ring note. emplace leaves an
        // existing entry alone, so a ring note never displaces another band's note.
        if (ringTime >= 0 && ringNote >= 0 && numberOf(host, ringTime, 0.0) > 0.0)
        {
            const double ring = numberOf(host, ringNote, -1.0);
            if (ring >= 0.0 && ring <= 127.0)
                bands.emplace(static_cast<int>(ring), onset);
        }
    }
    return bands;
}

long qzRingWaitFrames(QzPluginHost& host, float sampleRateHz)
{
    double longest = 0.0;
    for (VstInt32 i = 0; i < host.getNumParams(); ++i)
    {
        const std::string name = host.getParameterName(i);
        // Finds the end of the band number after "Ring": in "Ring12Time" it is 6, and the rest
        // must be exactly "Time". Requiring more than 4 demands at least one digit.
        const std::size_t digits = name.find_first_not_of("0123456789", 4);
        if (name.size() > 8 && name.compare(0, 4, "Ring") == 0 && digits > 4 &&
            digits != std::string::npos && name.compare(digits, std::string::npos, "Time") == 0)
            longest = std::max(longest, numberOf(host, i, 0.0));
    }
    // Rounded to the nearest frame: 0.05 at 44100 Hz gives 2205. The longest time counts even if
    // its band is off, and without any such parameter the result is 0.
    return static_cast<long>(std::floor(longest * sampleRateHz + 0.5));
}

bool qzSendsNotesOnAttacks(QzPluginHost& host)
{
    // A missing parameter and a text that is no number both give false.
    for (VstInt32 i = 0; i < host.getNumParams(); ++i)
        if (host.getParameterName(i) == "AttackWindow")
            return numberOf(host, i, 0.0) > 0.0;
    return false;
}
