/*
 * Finds out which bands of a plug-in's current program send MIDI notes, and with which note and
 * filter. Each parameter is looked up by name in the settings, then read from the host by index:
 * the on and off states as raw values, the rest from the text the plug-in displays.
 */
#include "QzTrackConversion.h"

#include <cctype>
#include <cstdlib>

namespace
{

// The value texts of the first four filter types, without regard to case.
const char* const cFilterTypes[] = {"low pass", "high pass", "band pass", "notch"};

std::string lower(std::string text)
{
    // std::tolower is undefined for negative values, which a plain char can hold, hence the step
    // through unsigned char.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

std::vector<QzTrackConversion::Band> readSendingBands(QzPluginHost& host,
                                                      QzConverterSettings& settings)
{
    const auto number = [&](const std::string& name, double& value)
    {
        const VstInt32 index = settings.findParameter(name);
        if (index < 0)
            return false;
        const std::string text = host.getParameterDisplay(index);
        char* end = nullptr;
        // strtod stops where the number ends, so "80.5 Hz" gives 80.5. If end has not moved, the
        // text holds no number.
        value = std::strtod(text.c_str(), &end);
        return end != text.c_str();
    };
    std::vector<QzTrackConversion::Band> bands;
    for (int band = 1;; ++band)
    {
        const std::string b = std::to_string(band);
        const VstInt32 bandState = settings.findParameter("Band" + b + "State");
        const VstInt32 midiState = settings.findParameter("MIDI" + b + "State");
        const VstInt32 type = settings.findParameter("Filter" + b + "Type");
        // The number of bands is not asked for: the first one lacking any of these parameters ends
        // the search.
        if (bandState < 0 || midiState < 0 || type < 0)
            break;
        if (host.getParameter(bandState) < 0.5f || host.getParameter(midiState) < 0.5f)
            continue;
        QzTrackConversion::Band sending;
        double note = 0.0;
        if (!number("Drum" + b + "MIDINoteNumber", note) ||
            !number("Filter" + b + "Cutoff", sending.cutoffHz) ||
            !number("Filter" + b + "Q", sending.q))
            continue;
        sending.note = static_cast<int>(note);
        const std::string typeText = lower(host.getParameterDisplay(type));
        sending.filterType = -1;
        for (int t = 0; t < 4; ++t)
            if (typeText == cFilterTypes[t])
                sending.filterType = t;
        if (sending.filterType < 0)
            continue;
        bands.push_back(sending);
        // A band judging its hits' ring sends its ring note from the same
        // filter: that note's level is the band's too.
        double ringTime = 0.0, ringNote = 0.0;
        if (number("Ring" + b + "Time", ringTime) && ringTime > 0.0 &&
            number("Ring" + b + "Note", ringNote) && ringNote >= 0.0 && ringNote <= 127.0)
        {
            // The vector holds its own copy of the first entry, so only the second gets the ring
            // note.
            sending.note = static_cast<int>(ringNote);
            bands.push_back(sending);
        }
    }
    return bands;
}
