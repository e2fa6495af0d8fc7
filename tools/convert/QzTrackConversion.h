// One track of a multitrack session as the converter hands it to the
// session: the plug-in's note events of that recording alone, compensated
// and shifted as a single conversion writes them, and what the session needs
// to measure the recording's bands.
#pragma once

#include "QzConverterSettings.h"
#include "QzPluginHost.h"

#include <cstdint>
#include <string>
#include <vector>

struct QzTrackConversion
{
    struct Event
    {
        std::int64_t sample = 0; // may be negative: a shift moved it before the start
        std::uint8_t data[3] = {0, 0, 0};
    };
    // In time order; events of one sample in the order the plug-in sent them.
    std::vector<Event> events;
    float sampleRate = 0.0f;
    std::int64_t frames = 0; // frames of the recording
    int program = 0;
    std::string programName;
    // The level calibration's gain (0 when it is off or the recording silent).
    double levelGainDb = 0.0;

    // A band that sends notes: its note and its filter as the plug-in shows
    // it (type 0 low pass, 1 high pass, 2 band pass, 3 notch).
    struct Band
    {
        int note = 0;
        int filterType = 0;
        double cutoffHz = 0.0;
        double q = 0.0;
    };
    std::vector<Band> bands;
};

// The bands of the host's current program that send notes (on, with MIDI
// on), with their notes and filters as the plug-in shows them; bands of
// other filter types are left out. A band that judges its hits' ring
// comes twice, with its note and with its ring note.
std::vector<QzTrackConversion::Band> readSendingBands(QzPluginHost& host,
                                                      QzConverterSettings& settings);
