/*
 * Builds the table of parameter indices by reading every parameter name from the hosted plug-in
 * once and looking up the names made from patterns and band numbers. A missing band parameter,
 * output mode or scan time ends the search with an error. The detector extensions and the two
 * attack settings may be missing and are then marked -1.
 */
#include "QzFitLayout.h"

#include "QzToolError.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{

// Hosts hand plug-ins 24-byte name buffers, so longer names arrive cut to 23
// characters.
constexpr std::size_t cCutNameLength = 23;

// Indexed by Kind, so the order must follow that enum; %d takes the band number, counted from 1.
const char* const cKindPatterns[cKinds] = {"Filter%dType",
                                           "Filter%dCutoff",
                                           "Filter%dQ",
                                           "Filter%dGain",
                                           "EnvFollower%dAttack",
                                           "EnvFollower%dRelease",
                                           "Trigger%dThreshold",
                                           "Trigger%dHysteresis",
                                           "Trigger%dMinimumIOT",
                                           "Drum%dMIDINoteNumber",
                                           "Drum%dMIDIChannel",
                                           "Drum%dUseMIDIVelocity",
                                           "MIDI%dCompanderRatio",
                                           "MIDI%dCompanderThreshold",
                                           "MIDI%dCompanderGain",
                                           "MIDI%dState",
                                           "Audio%dState",
                                           "Band%dState"};

// Indexed by DetectorKind in the same way, as are the titles below.
const char* const cDetectorKindPatterns[cDetectorKinds] = {
    "Retrigger%dFall",  "Retrigger%dDrop",  "Rearm%dRise",      "Rearm%dTime",
    "Crosstalk%dGroup", "Crosstalk%dRatio", "Crosstalk%dWindow"};

} // namespace

const char* const cDetectorKindTitles[cDetectorKinds] = {
    "retrigger fall", "drop", "re-arm rise", "time", "crosstalk group", "ratio", "window"};

const char* const cKindTitles[cSearched] = {
    "type", "cutoff", "Q", "gain", "attack", "release", "threshold", "hysteresis", "min. IOT"};

QzFitLayout QzFitLayout::find(QzPluginHost& host)
{
    QzFitLayout layout;
    // The detector array has no initial values of its own, and the search further down may stop
    // before it has filled every entry.
    for (auto& kind : layout.detector)
        for (VstInt32& index : kind)
            index = -1;
    std::vector<std::string> names;
    for (VstInt32 i = 0; i < host.getNumParams(); ++i)
        names.push_back(host.getParameterName(i));
    auto lookUp = [&](const std::string& wanted) -> VstInt32
    {
        // A name of 23 characters or more also matches as the beginning of the wanted one:
        // "MIDI24CompanderThreshold" has 24 characters and arrives as "MIDI24CompanderThreshol".
        // Shorter names must match in full, and the first match wins.
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == wanted || (names[i].size() >= cCutNameLength &&
                                       wanted.compare(0, names[i].size(), names[i]) == 0))
                return static_cast<VstInt32>(i);
        return -1;
    };
    auto find = [&](const std::string& wanted) -> VstInt32
    {
        const VstInt32 index = lookUp(wanted);
        if (index >= 0)
            return index;
        throw QzToolError("the plug-in has no parameter named '" + wanted +
                          "': it is not QzTympora");
    };
    for (int k = 0; k < cKinds; ++k)
        for (int b = 0; b < cBands; ++b)
        {
            char name[64];
            std::snprintf(name, sizeof(name), cKindPatterns[k], b + 1);
            layout.band[k][b] = find(name);
        }
    // The detector extensions are taken only when a plug-in has all of them.
    bool detector = true;
    // Both loops stop at the first name not found.
    for (int k = 0; k < cDetectorKinds && detector; ++k)
        for (int b = 0; b < cBands && detector; ++b)
        {
            char name[64];
            std::snprintf(name, sizeof(name), cDetectorKindPatterns[k], b + 1);
            layout.detector[k][b] = lookUp(name);
            detector = layout.detector[k][b] >= 0;
        }
    // Wipes a partly filled table, since hasDetector looks only at the first entry and would take
    // it for a complete one.
    if (!detector)
        for (auto& kind : layout.detector)
            for (VstInt32& index : kind)
                index = -1;
    layout.outputMode = find("AudioOutputMode");
    layout.scanTime = find("VelocityScanTime");
    // These two are compared in full and raise no error, so a plug-in without them keeps the -1
    // they start with.
    for (VstInt32 i = 0; i < host.getNumParams(); ++i)
    {
        const std::string name = host.getParameterName(i);
        if (name == "AttackWindow")
            layout.attackWindow = i;
        else if (name == "VelocityAttackTime")
            layout.velocityAttackTime = i;
    }
    return layout;
}
