// The plug-in's parameters, one row each kind: the only place their facts are
// written. The 19 band kinds and the 5 globals up to VelocityScanTime are the
// host's indices 0 to 460 and must stay as they are; a new parameter is a row
// appended at the end (see docs/architecture.md, "Adding a parameter").
#pragma once

#include "QzParameterTable.h"

namespace QzParameterRows
{

constexpr std::int32_t cLinear = QzParameter::cMappingLinear;
constexpr std::int32_t cLogarithmic = QzParameter::cMappingLogarithmic;
constexpr std::int32_t cInteger = QzParameter::cMappingInteger;

// The compander ratio's range is symmetric around 1 on the logarithmic scale.
constexpr float cMaximumCompanderRatio = 8.0f;
constexpr float cMinimumCompanderRatio = 1.0f / cMaximumCompanderRatio;

inline constexpr const char* cFilterTypeNames[] = {"Low pass", "High pass", "Band pass", "Notch"};
inline constexpr const char* cOutputModeNames[] = {"Mute", "Through", "Filtered"};
inline constexpr const char* cCrosstalkGroupNames[] = {"Off", "1", "2", "3", "4",
                                                       "5",   "6", "7", "8"};

constexpr QzParameterRow band(const char* pattern, const char* unit, float minimum, float maximum,
                              float defaultValue, std::int32_t mapping, QzValueText text,
                              float firstBandDefault)
{
    return {true,    pattern, unit,    minimum, maximum, defaultValue, firstBandDefault,
            mapping, text,    nullptr, 0};
}
constexpr QzParameterRow band(const char* pattern, const char* unit, float minimum, float maximum,
                              float defaultValue, std::int32_t mapping, QzValueText text)
{
    return band(pattern, unit, minimum, maximum, defaultValue, mapping, text, defaultValue);
}
constexpr QzParameterRow global(const char* name, const char* unit, float minimum, float maximum,
                                float defaultValue, std::int32_t mapping, QzValueText text)
{
    return {false,        name,    unit, minimum, maximum, defaultValue,
            defaultValue, mapping, text, nullptr, 0};
}
template <int Count>
constexpr QzParameterRow named(QzParameterRow row, const char* const (&names)[Count])
{
    row.text = QzValueText::Named;
    row.valueNames = names;
    row.valueNameCount = Count;
    return row;
}

using T = QzValueText;

// Band kinds: pattern, unit, minimum, maximum, default, mapping, value text
// (and band 1's default where it differs). Globals: name and the same.
inline constexpr QzParameterRow cRows[] = {
    named(band("Filter%iType", "", 0.0f, 3.0f, 0.0f, cInteger, T::Named), cFilterTypeNames),
    band("Filter%iCutoff", "Hz", 40.0f, 20000.0f, 2000.0f, cLogarithmic, T::Decimal),
    band("Filter%iQ", "", 0.05f, 20.0f, 1.0f, cLogarithmic, T::Decimal),
    band("Filter%iGain", "dB", -24.0f, 12.0f, 0.0f, cLinear, T::Decimal),
    band("EnvFollower%iAttack", "s", 0.0005f, 0.1f, 0.005f, cLogarithmic, T::Decimal),
    band("EnvFollower%iRelease", "s", 0.0005f, 0.1f, 0.005f, cLogarithmic, T::Decimal),
    band("Trigger%iThreshold", "dB", -48.0f, 0.0f, -6.0f, cLinear, T::Decimal),
    band("Trigger%iHysteresis", "dB", 0.0f, 24.0f, 6.0f, cLinear, T::Decimal),
    band("Trigger%iMinimumIOT", "s", 0.005f, 1.0f, 0.1f, cLogarithmic, T::Decimal),
    band("Drum%iMIDINoteNumber", "", 0.0f, 127.0f, 35.0f, cInteger, T::WholeNumber),
    band("Drum%iMIDIChannel", "", 1.0f, 16.0f, 10.0f, cInteger, T::WholeNumber),
    band("Drum%iUseMIDIVelocity", "", 0.0f, 1.0f, 0.0f, cInteger, T::OnOff),
    band("MIDI%iCompanderRatio", "", cMinimumCompanderRatio, cMaximumCompanderRatio, 1.0f,
         cLogarithmic, T::Decimal),
    band("MIDI%iCompanderThreshold", "", 0.0f, 127.0f, 0.0f, cInteger, T::WholeNumber),
    band("MIDI%iCompanderGain", "", -400.0f, 400.0f, 0.0f, cInteger, T::WholeNumber),
    band("MIDI%iState", "", 0.0f, 1.0f, 0.0f, cInteger, T::OnOff, 1.0f),
    band("Audio%iState", "", 0.0f, 1.0f, 0.0f, cInteger, T::OnOff, 1.0f),
    band("Audio%iOutputGain", "dB", -24.0f, 12.0f, 0.0f, cLinear, T::Gain),
    band("Band%iState", "", 0.0f, 1.0f, 0.0f, cInteger, T::OnOff, 1.0f),
    global("AudioInputGain", "dB", -24.0f, 12.0f, 0.0f, cLinear, T::Gain),
    global("AudioOutputGain", "dB", -24.0f, 12.0f, 0.0f, cLinear, T::Gain),
    named(global("AudioOutputMode", "", 0.0f, 2.0f, 2.0f, cInteger, T::Named), cOutputModeNames),
    global("MIDIOutputGainFactor", "", 0.0f, 2.0f, 1.0f, cLinear, T::Decimal),
    global("VelocityScanTime", "s", 0.001f, 0.08f, 0.02f, cLinear, T::Decimal),
    // In milliseconds, so that their texts tell a few microseconds from 0
    // (off): a value written as "0ms" then is 0.
    global("AttackWindow", "ms", 0.0f, 15.0f, 0.0f, cLinear, T::Decimal),
    global("VelocityAttackTime", "ms", 0.0f, 10.0f, 0.0f, cLinear, T::Decimal),
    // The detector extensions, each off at its default: retrigger cancel (a
    // decay rate of 0 is off), re-arm on a new attack (a rise of 0 dB is
    // off), crosstalk cancel (group 0 is off).
    band("Retrigger%iFall", "dB/s", 0.0f, 500.0f, 0.0f, cLinear, T::DecimalOffAtMinimum),
    band("Retrigger%iDrop", "dB", 0.0f, 48.0f, 12.0f, cLinear, T::Decimal),
    band("Rearm%iRise", "dB", 0.0f, 24.0f, 0.0f, cLinear, T::DecimalOffAtMinimum),
    band("Rearm%iTime", "s", 0.001f, 0.1f, 0.01f, cLogarithmic, T::Decimal),
    named(band("Crosstalk%iGroup", "", 0.0f, 8.0f, 0.0f, cInteger, T::Named), cCrosstalkGroupNames),
    band("Crosstalk%iRatio", "dB", -24.0f, 48.0f, 12.0f, cLinear, T::Decimal),
    band("Crosstalk%iWindow", "s", 0.001f, 0.1f, 0.01f, cLogarithmic, T::Decimal),
    // A second note for hits that still ring (an open hi-hat beside the
    // closed one): a hit whose envelope, this long after its trigger, has
    // fallen less than the fall below its peak sends the ring note instead
    // of the band's note. A time of 0 is off; while it is on, every note
    // waits this long more.
    band("Ring%iTime", "s", 0.0f, 0.2f, 0.0f, cLinear, T::DecimalOffAtMinimum),
    band("Ring%iFall", "dB", 0.0f, 48.0f, 12.0f, cLinear, T::Decimal),
    band("Ring%iNote", "", 0.0f, 127.0f, 46.0f, cInteger, T::WholeNumber),
    // New parameters are appended here.
};

} // namespace QzParameterRows

inline constexpr QzParameterTable cParameterTable(QzParameterRows::cRows,
                                                  sizeof(QzParameterRows::cRows) /
                                                      sizeof(QzParameterRows::cRows[0]));
