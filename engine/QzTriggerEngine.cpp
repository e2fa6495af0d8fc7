#include "QzTriggerEngine.h"

#include <cmath>
#include <cstdio>

const float cDecibelFactor = static_cast<float>(std::log(10.0) * 0.05f);

namespace
{

struct BandKind
{
    const char* namePattern;
    const char* unit;
    float minimum;
    float maximum;
    float defaultValue;
    float firstBandDefault; // band 1 differs for the three state kinds
    std::int32_t mapping;
};

constexpr std::int32_t lin = QzParameter::cMappingLinear;
constexpr std::int32_t log = QzParameter::cMappingLogarithmic;
constexpr std::int32_t integer = QzParameter::cMappingInteger;

// The compander ratio's range is symmetric around 1 on the logarithmic scale.
const float cMaximumCompanderRatio = 8.0f;
const float cMinimumCompanderRatio = 1.0f / cMaximumCompanderRatio;

const BandKind cBandKinds[cNumOfBandParams] = {
    {"Filter%iType", "", 0.0f, 3.0f, 0.0f, 0.0f, integer},
    {"Filter%iCutoff", "Hz", 40.0f, 20000.0f, 2000.0f, 2000.0f, log},
    {"Filter%iQ", "", 0.05f, 20.0f, 1.0f, 1.0f, log},
    {"Filter%iGain", "dB", -24.0f, 12.0f, 0.0f, 0.0f, lin},
    {"EnvFollower%iAttack", "s", 0.0005f, 0.1f, 0.005f, 0.005f, log},
    {"EnvFollower%iRelease", "s", 0.0005f, 0.1f, 0.005f, 0.005f, log},
    {"Trigger%iThreshold", "dB", -48.0f, 0.0f, -6.0f, -6.0f, lin},
    {"Trigger%iHysteresis", "dB", 0.0f, 24.0f, 6.0f, 6.0f, lin},
    {"Trigger%iMinimumIOT", "s", 0.005f, 1.0f, 0.1f, 0.1f, log},
    {"Drum%iMIDINoteNumber", "", 0.0f, 127.0f, 35.0f, 35.0f, integer},
    {"Drum%iMIDIChannel", "", 1.0f, 16.0f, 10.0f, 10.0f, integer},
    {"Drum%iUseMIDIVelocity", "", 0.0f, 1.0f, 0.0f, 0.0f, integer},
    {"MIDI%iCompanderRatio", "", cMinimumCompanderRatio, cMaximumCompanderRatio, 1.0f, 1.0f, log},
    {"MIDI%iCompanderThreshold", "", 0.0f, 127.0f, 0.0f, 0.0f, integer},
    {"MIDI%iCompanderGain", "", -400.0f, 400.0f, 0.0f, 0.0f, integer},
    {"MIDI%iState", "", 0.0f, 1.0f, 0.0f, 1.0f, integer},
    {"Audio%iState", "", 0.0f, 1.0f, 0.0f, 1.0f, integer},
    {"Audio%iOutputGain", "dB", -24.0f, 12.0f, 0.0f, 0.0f, lin},
    {"Band%iState", "", 0.0f, 1.0f, 0.0f, 1.0f, integer},
};

const QzParameter cGlobals[par_NumOfParams - par_AudioInputGain] = {
    {-24.0f, 12.0f, 0.0f, "AudioInputGain", "dB", lin},
    {-24.0f, 12.0f, 0.0f, "AudioOutputGain", "dB", lin},
    {0.0f, 2.0f, 2.0f, "AudioOutputMode", "", integer},
    {0.0f, 2.0f, 1.0f, "MIDIOutputGainFactor", "", lin},
    {0.001f, 0.08f, 0.02f, "VelocityScanTime", "s", lin},
};

const QzParameter cNoParameter;

} // namespace

QzTriggerEngine::QzTriggerEngine()
{
    buildParameterTable();
}

void QzTriggerEngine::buildParameterTable()
{
    for (int band = 1; band <= cNumOfBands; ++band)
    {
        for (int kind = 0; kind < cNumOfBandParams; ++kind)
        {
            const BandKind& k = cBandKinds[kind];
            char name[QzParameter::cNameSize];
            std::snprintf(name, sizeof(name), k.namePattern, band);
            const float defaultValue = band == 1 ? k.firstBandDefault : k.defaultValue;
            parameters[kind * cNumOfBands + band - 1] =
                QzParameter(k.minimum, k.maximum, defaultValue, name, k.unit, k.mapping);
        }
    }
    for (int i = par_AudioInputGain; i < par_NumOfParams; ++i)
        parameters[i] = cGlobals[i - par_AudioInputGain];
    for (int i = 0; i < par_NumOfParams; ++i)
        values[i] = parameters[i].defaultValue;
}

void QzTriggerEngine::setSampleRate(float fs)
{
    if (fs == sampleRate)
        return;
    sampleRate = fs;
    scanLength = static_cast<std::uint32_t>(
        std::floor(values[par_VelocityScanTime] * static_cast<double>(fs) + 0.5));
}

void QzTriggerEngine::setParameter(std::int32_t index, float normalised,
                                   std::vector<std::int32_t>& changed)
{
    changed.clear();
    if (!isValidIndex(index))
        return;
    applyValue(index, parameters[index].denormalize(normalised), changed);
}

void QzTriggerEngine::applyValue(std::int32_t index, float real, std::vector<std::int32_t>& changed)
{
    changed.clear();
    if (!isValidIndex(index))
        return;
    values[index] = real;
    changed.push_back(index);
    if (index == par_VelocityScanTime)
        scanLength = static_cast<std::uint32_t>(std::floor(real * static_cast<double>(sampleRate) + 0.5));
}

float QzTriggerEngine::normalize(std::int32_t index, float real) const
{
    return isValidIndex(index) ? parameters[index].normalize(real) : 0.0f;
}

float QzTriggerEngine::getValue(std::int32_t index) const
{
    return isValidIndex(index) ? values[index] : 0.0f;
}

const QzParameter& QzTriggerEngine::getParameterInfo(std::int32_t index) const
{
    return isValidIndex(index) ? parameters[index] : cNoParameter;
}
