// The extended onset decisions of all 24 bands side by side, one lane per
// band, so that one sample of every band is decided with vector
// instructions: each lane performs exactly the operations of
// QzBandTrigger::process (with its QzDecayingLevel and QzAttackRearm), in
// the same order and precision, so its results equal those of the band's
// QzBandTrigger bit for bit. The QzBandTrigger objects keep the settings and
// compute the coefficients, which their owner copies in here with
// setBand(); the running state lives here.
//
// Threads: process() on the audio thread; everything else on any thread,
// never concurrently with process().
#pragma once

#include "QzBandBank.h"
#include "QzBandTrigger.h"
#include "QzParameterIndex.h"

#include <cstdint>

class QzBandTriggerBank
{
public:
    QzBandTriggerBank();

    // The settings of band b's trigger: levels, minimum time and both
    // extensions' coefficients; its running state stays.
    void setBand(int b, const QzBandTrigger& trigger);
    // Band b's running state from or into a QzBandTrigger (countdown,
    // armed, decaying level, slow follower).
    void setState(int b, const QzBandTrigger& trigger);
    void getState(int b, QzBandTrigger& trigger) const;
    void setDetectorState(int b, std::uint32_t countdown, bool armed);
    std::uint32_t getCountdown(int b) const { return countdown[b]; }
    bool isArmed(int b) const { return armed[b] != 0; }
    // Armed and idle.
    void clearBand(int b);

    // Audio thread. For each of `count` samples j, the bands of `bands`
    // (bit b: band b) take outputs[j].envelope[b] and replace
    // outputs[j].detection[b] by their own result; the others are left
    // alone, state and outputs.
    void process(QzBandBank::Outputs* outputs, int count, std::uint32_t bands);

private:
    // One sample of the selected lanes, lane by lane without vectors.
    void processLanes(QzBandBank::Outputs& sample, std::uint32_t bands);
    void processLane(int b, float e, std::int32_t& detection);

    // Settings.
    float triggerLevel[cNumOfBands];
    float rearmLevel[cNumOfBands];
    std::uint32_t minimumSamples[cNumOfBands];
    float dropGain[cNumOfBands];
    float decayFactor[cNumOfBands];
    std::int32_t retriggerOn[cNumOfBands]; // 1 or 0
    float riseGain[cNumOfBands];
    float slowCoefficient[cNumOfBands];
    std::int32_t attackOn[cNumOfBands]; // 1 or 0
    // Running state.
    float level[cNumOfBands];
    float slow[cNumOfBands];
    std::uint32_t countdown[cNumOfBands];
    std::int32_t armed[cNumOfBands]; // 1 or 0
};
