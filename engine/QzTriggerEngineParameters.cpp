// The parameter table and the values: storing a value from any thread, and
// applying a band's values to its components and to the bank on the audio
// side (the run loop in QzTriggerEngine.cpp takes the pending values).
#include "QzTriggerEngine.h"

#include "QzDecibels.h"
#include "QzSampleCount.h"

#include <cmath>
#include <cstddef>
#include <cstdio>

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

// Appended after the globals; each extension is off at its default (a decay
// rate of 0, a rise of 0 dB, group 0).
const BandKind cAppendedBandKinds[cNumOfAppendedBandKinds] = {
    {"Retrigger%iDecay", "dB/s", 0.0f, 1000.0f, 0.0f, 0.0f, lin},
    {"Retrigger%iDrop", "dB", 0.0f, 48.0f, 12.0f, 12.0f, lin},
    {"Rearm%iRise", "dB", 0.0f, 24.0f, 0.0f, 0.0f, lin},
    {"Rearm%iTime", "s", 0.001f, 0.1f, 0.01f, 0.01f, log},
    {"Crosstalk%iGroup", "", 0.0f, 8.0f, 0.0f, 0.0f, integer},
    {"Crosstalk%iRatio", "dB", -24.0f, 48.0f, 12.0f, 12.0f, lin},
    {"Crosstalk%iWindow", "s", 0.001f, 0.1f, 0.01f, 0.01f, log},
};

const QzParameter cGlobals[cFirstAppendedIndex - par_AudioInputGain] = {
    {-24.0f, 12.0f, 0.0f, "AudioInputGain", "dB", lin},
    {-24.0f, 12.0f, 0.0f, "AudioOutputGain", "dB", lin},
    {0.0f, 2.0f, 2.0f, "AudioOutputMode", "", integer},
    {0.0f, 2.0f, 1.0f, "MIDIOutputGainFactor", "", lin},
    {0.001f, 0.08f, 0.02f, "VelocityScanTime", "s", lin},
};

const QzParameter cNoParameter;

} // namespace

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
    for (int i = par_AudioInputGain; i < cFirstAppendedIndex; ++i)
        parameters[i] = cGlobals[i - par_AudioInputGain];
    for (int kind = 0; kind < cNumOfAppendedBandKinds; ++kind)
    {
        const BandKind& k = cAppendedBandKinds[kind];
        for (int band = 1; band <= cNumOfBands; ++band)
        {
            char name[QzParameter::cNameSize];
            std::snprintf(name, sizeof(name), k.namePattern, band);
            parameters[cFirstAppendedIndex + kind * cNumOfBands + band - 1] =
                QzParameter(k.minimum, k.maximum, k.defaultValue, name, k.unit, k.mapping);
        }
    }
    for (int i = 0; i < par_NumOfParams; ++i)
    {
        values[i].store(parameters[i].defaultValue, std::memory_order_relaxed);
        applied[i] = parameters[i].defaultValue;
    }
}

void QzTriggerEngine::loadBandCoefficients(int b)
{
    const QzBiquad* const sections[] = {&firstSections[b], &secondSections[b]};
    for (int stage = 0; stage < 2; ++stage)
    {
        const QzBiquad& s = *sections[stage];
        bank.setSectionCoefficients(stage, b, s.nb0, s.nb1, s.nb2, s.na1, s.na2);
    }
    bank.setFollowerCoefficients(b, followers[b].attackCoefficient,
                                 followers[b].releaseCoefficient);
    bank.setDetectorLevels(b, detectors[b].triggerLevel, detectors[b].rearmLevel,
                           detectors[b].minimumSamples);
    bandTriggers[b].setLevels(detectors[b].triggerLevel, detectors[b].rearmLevel,
                              detectors[b].minimumSamples);
    triggerBank.setBand(b, bandTriggers[b]);
}

void QzTriggerEngine::applyExtensionValue(std::int32_t index, float real)
{
    const int b = (index - cFirstAppendedIndex) % cNumOfBands;
    const std::int32_t first = index - b;
    QzBandTrigger& t = bandTriggers[b];
    switch (first)
    {
    case par_RetriggerXDecay:
        t.retrigger.decayDecibelsPerSecond = real;
        t.retrigger.updateCoefficients();
        break;
    case par_RetriggerXDrop:
        t.retrigger.dropDecibels = real;
        t.retrigger.updateCoefficients();
        break;
    case par_RearmXRise:
        t.attack.riseDecibels = real;
        t.attack.updateCoefficients();
        break;
    case par_RearmXTime:
        t.attack.riseSeconds = real;
        t.attack.updateCoefficients();
        break;
    default:
        updateCrosstalk(b);
        return;
    }
    triggerBank.setBand(b, t);
    updateExtendedTrigger(b);
}

void QzTriggerEngine::updateCrosstalk(int b)
{
    const double windowSamples =
        static_cast<double>(applied[par_CrosstalkXWindow + b]) * getSampleRate();
    crosstalk.setBand(b, static_cast<std::int32_t>(applied[par_CrosstalkXGroup + b]),
                      applied[par_CrosstalkXRatio + b], qzTruncatedCount(windowSamples));
}

void QzTriggerEngine::updateExtendedTrigger(int b)
{
    const std::uint32_t bit = std::uint32_t(1) << b;
    const bool wasOn = (extendedBands & bit) != 0;
    QzBandTrigger& t = bandTriggers[b];
    if (t.isOn() && !wasOn)
    {
        // The extended trigger goes on idle from the plain detector's
        // state...
        triggerBank.clearBand(b);
        triggerBank.setDetectorState(b, bank.getCountdown(b), bank.isArmed(b));
        extendedBands |= bit;
    }
    else if (!t.isOn() && wasOn)
    {
        // ...and hands its own back.
        bank.setDetectorState(b, triggerBank.getCountdown(b), triggerBank.isArmed(b));
        extendedBands &= ~bit;
    }
}

void QzTriggerEngine::setExtensionsSampleRate(int b, float fs)
{
    QzBandTrigger& t = bandTriggers[b];
    t.retrigger.sampleRate = fs;
    t.retrigger.updateCoefficients();
    t.attack.sampleRate = fs;
    t.attack.updateCoefficients();
    triggerBank.setBand(b, t);
    updateCrosstalk(b);
}

void QzTriggerEngine::setParameter(std::int32_t index, float normalised,
                                   std::vector<std::int32_t>& changed)
{
    changed.clear();
    if (setParameter(index, normalised))
        changed.push_back(index);
}

bool QzTriggerEngine::setParameter(std::int32_t index, float normalised)
{
    if (!isValidIndex(index))
        return false;
    return applyValue(index, parameters[index].denormalize(normalised));
}

float QzTriggerEngine::conformValue(std::int32_t index, float real) const
{
    const QzParameter& p = parameters[index];
    double v = real;
    if (!(v >= p.minimum))
        v = p.minimum;
    else if (v > p.maximum)
        v = p.maximum;
    if (p.mapping == QzParameter::cMappingInteger)
        v = std::floor(v + 0.5);
    return static_cast<float>(v);
}

void QzTriggerEngine::applyValue(std::int32_t index, float real, std::vector<std::int32_t>& changed)
{
    changed.clear();
    if (applyValue(index, real))
        changed.push_back(index);
}

bool QzTriggerEngine::applyValue(std::int32_t index, float real)
{
    if (!isValidIndex(index))
        return false;
    values[index].store(conformValue(index, real), std::memory_order_relaxed);
    if (index >= par_FilterXCutoff && index < par_FilterXCutoff + cNumOfBands)
        cutoffLowered[index - par_FilterXCutoff].store(false, std::memory_order_relaxed);
    // The value before the flag: the audio thread that sees the flag sees it.
    pending[index / 32].fetch_or(std::uint32_t(1) << (index % 32), std::memory_order_release);
    anyPending.store(true, std::memory_order_release);
    return true;
}

float QzTriggerEngine::renormalize(std::int32_t index, float normalised) const
{
    if (!isValidIndex(index))
        return 0.0f;
    const QzParameter& p = parameters[index];
    return p.normalize(conformValue(index, p.denormalize(normalised)));
}

float QzTriggerEngine::realValueOf(std::int32_t index, float normalised) const
{
    if (!isValidIndex(index))
        return 0.0f;
    return conformValue(index, parameters[index].denormalize(normalised));
}

void QzTriggerEngine::sectionSettings(int b, QzBiquad& section, float fs, std::int32_t type,
                                      float cutoff, float q, float gain) const
{
    section.sampleRate = fs > 0.0f ? fs : section.sampleRate;
    section.type = type;
    // A cutoff above half the rate is used as it is set; after a rate
    // change it is lowered as far as that rate needs, from the parameter's
    // own value, so a change of rate and back restores the section.
    section.frequency =
        cutoffLowered[b].load(std::memory_order_relaxed) && fs > 0.0f && fs * 0.5f < cutoff
            ? fs * 0.5f
            : cutoff;
    section.q = q;
    section.gain = gain * 0.5f;
}

void QzTriggerEngine::updateSections(int b)
{
    const float fs = getSampleRate();
    for (QzBiquad* section : {&firstSections[b], &secondSections[b]})
    {
        sectionSettings(b, *section, fs, section->type, applied[par_FilterXCutoff + b],
                        applied[par_FilterXQ + b], applied[par_FilterXGain + b]);
        section->computeCoefficients();
    }
}

void QzTriggerEngine::applyBandValue(int kind, int b, float oldValue, float real)
{
    QzBiquad* const sections[] = {&firstSections[b], &secondSections[b]};
    switch (kind * cNumOfBands)
    {
    case par_FilterXType:
    {
        const std::int32_t t = static_cast<std::int32_t>(real);
        for (int stage = 0; stage < 2; ++stage)
        {
            QzBiquad* const section = sections[stage];
            if (section->type != t)
            {
                section->type = t;
                section->computeCoefficients();
                section->clearState();
                bank.clearSection(stage, b);
            }
        }
        break;
    }
    case par_FilterXCutoff:
    case par_FilterXQ:
    case par_FilterXGain:
        // Half the gain to each section: the cascade has the full gain in dB.
        updateSections(b);
        break;
    case par_EnvFollowerXAttack:
        followers[b].attackSeconds = real;
        followers[b].updateCoefficients();
        break;
    case par_EnvFollowerXRelease:
        followers[b].releaseSeconds = real;
        followers[b].updateCoefficients();
        break;
    case par_TriggerXThreshold:
        changeDetector(b, [real](QzOnsetDetector& d) { d.setThreshold(real); });
        break;
    case par_TriggerXHysteresis:
        changeDetector(b, [real](QzOnsetDetector& d) { d.setHysteresis(real); });
        break;
    case par_TriggerXMinimumIOT:
        changeDetector(b, [real](QzOnsetDetector& d) { d.setMinimumTime(real); });
        break;
    case par_MIDIXCompanderRatio:
        companders[b].setRatio(real);
        break;
    case par_MIDIXCompanderThreshold:
        companders[b].setThreshold(real);
        break;
    case par_MIDIXCompanderGain:
        companders[b].setGain(real);
        break;
    case par_MIDIXState:
        if (oldValue == 1.0f && real == 0.0f && sounding[b])
            pendingNoteOff[b] = true;
        break;
    case par_AudioXState:
    case par_AudioXOutputGain:
        updateMixEntry(b);
        break;
    case par_BandXState:
        if (oldValue == 1.0f && real == 0.0f)
        {
            if (sounding[b])
                pendingNoteOff[b] = true;
        }
        else if (oldValue == 0.0f && real == 1.0f)
        {
            resetBand(b);
        }
        updateMixEntry(b);
        break;
    default:
        // Note number, channel and use-velocity are read at the next note-on.
        break;
    }
    loadBandCoefficients(b);
}

void QzTriggerEngine::updateMixEntry(int b)
{
    const float gainDb = applied[par_AudioXOutputGain + b];
    const bool on = applied[par_BandXState + b] != 0.0f;
    // Band on, audio on and output gain above its minimum.
    const bool inMix = on && applied[par_AudioXState + b] != 0.0f &&
                       gainDb != parameters[par_AudioXOutputGain + b].minimum;
    bank.setMixEntry(b, inMix, qzDecibelsToGain(gainDb));
    bank.setBandOn(b, on);
}

void QzTriggerEngine::updateCachedGains()
{
    const float inputDb = applied[par_AudioInputGain];
    inputGain = qzDecibelsToGain(inputDb);
    inputMuted = inputDb == parameters[par_AudioInputGain].minimum;
    const float outputDb = applied[par_AudioOutputGain];
    outputGain = qzDecibelsToGain(outputDb);
    outputMuted = outputDb == parameters[par_AudioOutputGain].minimum;
    outputMode = static_cast<std::int32_t>(applied[par_AudioOutputMode]);
    for (int b = 0; b < cNumOfBands; ++b)
        updateMixEntry(b);
}

float QzTriggerEngine::normalize(std::int32_t index, float real) const
{
    return isValidIndex(index) ? parameters[index].normalize(real) : 0.0f;
}

float QzTriggerEngine::getValue(std::int32_t index) const
{
    return isValidIndex(index) ? values[index].load(std::memory_order_relaxed) : 0.0f;
}

const QzParameter& QzTriggerEngine::getParameterInfo(std::int32_t index) const
{
    return isValidIndex(index) ? parameters[index] : cNoParameter;
}
