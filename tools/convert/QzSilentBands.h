// Why a conversion gave no notes, or a band that sends notes gave none: a
// line per such band saying how far below its threshold its loudest moment
// stayed, measured in a second pass over the recording with the plug-in's
// engine (QzBandHeadroom), and a line when the program is nothing but the
// plug-in's defaults. One thread.
#pragma once

#include "QzBandHeadroom.h"
#include "QzConverterSettings.h"
#include "QzPluginHost.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QzAudioReader;

class QzSilentBands
{
public:
    // Reads the bands that send notes and every parameter value from the
    // host as they now stand (before any are switched off to share the
    // bands among instances).
    QzSilentBands(QzPluginHost& host, QzConverterSettings& settings, float sampleRateHz);

    // After the conversion: notesOf gives the notes written per note number.
    // For each band that sends notes and whose note got none, reads the
    // recording again from its start (scaled by gain, as the plug-in heard
    // it) and writes its line to err; then, when the program holds the
    // plug-in's defaults (compared with a new instance of pluginPath), one
    // line saying so. Nothing when every band gave notes.
    void report(const std::function<long(int)>& notesOf, QzAudioReader& reader, float gain,
                const std::string& pluginPath, std::FILE* err);

private:
    struct Band
    {
        int band = 0; // 0..23
        int note = 0;
    };
    bool holdsDefaults(const std::string& pluginPath);
    bool measure(const std::vector<int>& bands, QzAudioReader& reader, float gain,
                 std::string& error);

    float sampleRate;
    int program = 0;
    std::string programName;
    std::vector<Band> sending;
    std::vector<float> values;
    std::unique_ptr<QzBandHeadroom> headroom;
};
