// The parameters' way into the bands: storing a value from any thread (in
// QzParameterValues), and applying a band's values to its components and to
// the bank on the audio side (the run loop in QzTriggerEngine.cpp takes the
// pending values).
#include "QzTriggerEngine.h"

#include "QzDecibels.h"
#include "QzSampleCount.h"

#include <cmath>
#include <cstddef>

namespace
{

const QzParameter cNoParameter;

} // namespace

void QzTriggerEngine::loadBandCoefficients(int b)
{
    loadSectionCoefficients(b);
    loadFollowerCoefficients(b);
    bank.setDetectorLevels(b, detectors[b].triggerLevel, detectors[b].rearmLevel,
                           detectors[b].minimumSamples);
    bandTriggers[b].setLevels(detectors[b].triggerLevel, detectors[b].rearmLevel,
                              detectors[b].minimumSamples);
    triggerBank.setBand(b, bandTriggers[b]);
}

void QzTriggerEngine::loadSectionCoefficients(int b)
{
    const QzBiquad* const sections[] = {&firstSections[b], &secondSections[b]};
    for (int stage = 0; stage < 2; ++stage)
    {
        const QzBiquad& s = *sections[stage];
        bank.setSectionCoefficients(stage, b, s.nb0, s.nb1, s.nb2, s.na1, s.na2);
    }
}

void QzTriggerEngine::loadFollowerCoefficients(int b)
{
    bank.setFollowerCoefficients(b, followers[b].attackCoefficient,
                                 followers[b].releaseCoefficient);
}

void QzTriggerEngine::applyExtensionValue(std::int32_t index, float real)
{
    const int b = (index - cFirstExtensionIndex) % cNumOfBands;
    const std::int32_t first = index - b;
    QzBandTrigger& t = bandTriggers[b];
    switch (first)
    {
    case par_RetriggerXFall:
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
        static_cast<double>(applied(par_CrosstalkXWindow + b)) * getSampleRate();
    crosstalk.setBand(b, static_cast<std::int32_t>(applied(par_CrosstalkXGroup + b)),
                      applied(par_CrosstalkXRatio + b), qzTruncatedCount(windowSamples));
    crosstalkIndex.follow(crosstalk.getGroupedBands());
    updateExtendedTrigger(b);
}
void QzTriggerEngine::updateExtendedTrigger(int b)
{
    // A band in a crosstalk group takes its results from the trigger bank
    // also with both extensions off (then they are the plain detector's),
    // as the bank gives the crosstalk index its triggers and peaks.
    const std::uint32_t bit = std::uint32_t(1) << b;
    const bool wasOn = (extendedBands & bit) != 0;
    const bool wasExtended = (extensionsOn & bit) != 0;
    const bool extended = bandTriggers[b].isOn();
    const bool on = extended || (crosstalk.getGroupedBands() & bit) != 0;
    extensionsOn = extended ? extensionsOn | bit : extensionsOn & ~bit;
    if (on && !wasOn)
    {
        // The extended trigger goes on idle from the plain detector's
        // state...
        triggerBank.clearBand(b);
        triggerBank.setDetectorState(b, bank.getCountdown(b), bank.isArmed(b));
        extendedBands |= bit;
        bank.detectorsOff = extendedBands;
    }
    else if (!on && wasOn)
    {
        // ...and hands its own back.
        bank.setDetectorState(b, triggerBank.getCountdown(b), triggerBank.isArmed(b));
        extendedBands &= ~bit;
        bank.detectorsOff = extendedBands;
    }
    else if (on && extended != wasExtended)
    {
        // Extensions switched on or off while the bank keeps the band: as
        // if the band had come from or gone to the plain detector, whose
        // state the bank's equals.
        triggerBank.clearLevels(b);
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
    return applyValue(index, parameterValues.getInfo(index).denormalize(normalised));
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
    parameterValues.store(index, parameterValues.conform(index, real));
    if (index >= par_FilterXCutoff && index < par_FilterXCutoff + cNumOfBands)
        cutoffLowered[index - par_FilterXCutoff].store(false, std::memory_order_relaxed);
    // The value and the cutoff's flag before the mark: the audio thread that
    // sees the mark sees both.
    parameterValues.markPending(index);
    return true;
}

float QzTriggerEngine::renormalize(std::int32_t index, float normalised) const
{
    if (!isValidIndex(index))
        return 0.0f;
    const QzParameter& p = parameterValues.getInfo(index);
    return p.normalize(parameterValues.conform(index, p.denormalize(normalised)));
}

float QzTriggerEngine::realValueOf(std::int32_t index, float normalised) const
{
    if (!isValidIndex(index))
        return 0.0f;
    return parameterValues.conform(index, parameterValues.getInfo(index).denormalize(normalised));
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
        sectionSettings(b, *section, fs, section->type, applied(par_FilterXCutoff + b),
                        applied(par_FilterXQ + b), applied(par_FilterXGain + b));
        section->computeCoefficients();
    }
    loadSectionCoefficients(b);
}

// Each change writes into the bank what it changed: the sections'
// coefficients, the follower's, or (through changeDetector) the detector's
// levels, once.
void QzTriggerEngine::applyBandValue(std::int32_t kind, int b, float oldValue, float real)
{
    QzBiquad* const sections[] = {&firstSections[b], &secondSections[b]};
    switch (kind)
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
        loadSectionCoefficients(b);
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
        loadFollowerCoefficients(b);
        break;
    case par_EnvFollowerXRelease:
        followers[b].releaseSeconds = real;
        followers[b].updateCoefficients();
        loadFollowerCoefficients(b);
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
    case par_RetriggerXFall:
    case par_RetriggerXDrop:
    case par_RearmXRise:
    case par_RearmXTime:
    case par_CrosstalkXGroup:
    case par_CrosstalkXRatio:
    case par_CrosstalkXWindow:
        applyExtensionValue(kind + b, real);
        break;
    case par_RingXTime:
    case par_RingXFall:
        updateRingNote(b);
        break;
    default:
        // Note number, channel, use-velocity and the ring note are read at
        // the next note-on.
        break;
    }
}

void QzTriggerEngine::updateMixEntry(int b)
{
    const float gainDb = applied(par_AudioXOutputGain + b);
    const bool on = applied(par_BandXState + b) != 0.0f;
    // Band on, audio on and output gain above its minimum.
    const bool inMix = on && applied(par_AudioXState + b) != 0.0f &&
                       gainDb != parameterValues.getInfo(par_AudioXOutputGain + b).minimum;
    bank.setMixEntry(b, inMix, qzDecibelsToGain(gainDb));
    bank.setBandOn(b, on);
}

void QzTriggerEngine::updateCachedGains()
{
    const float inputDb = applied(par_AudioInputGain);
    inputGain = qzDecibelsToGain(inputDb);
    inputMuted = inputDb == parameterValues.getInfo(par_AudioInputGain).minimum;
    const float outputDb = applied(par_AudioOutputGain);
    outputGain = qzDecibelsToGain(outputDb);
    outputMuted = outputDb == parameterValues.getInfo(par_AudioOutputGain).minimum;
    outputMode = static_cast<std::int32_t>(applied(par_AudioOutputMode));
    for (int b = 0; b < cNumOfBands; ++b)
        updateMixEntry(b);
}

float QzTriggerEngine::normalize(std::int32_t index, float real) const
{
    return isValidIndex(index) ? parameterValues.getInfo(index).normalize(real) : 0.0f;
}

float QzTriggerEngine::getValue(std::int32_t index) const
{
    return isValidIndex(index) ? parameterValues.getStored(index) : 0.0f;
}

const QzParameter& QzTriggerEngine::getParameterInfo(std::int32_t index) const
{
    return isValidIndex(index) ? parameterValues.getInfo(index) : cNoParameter;
}
