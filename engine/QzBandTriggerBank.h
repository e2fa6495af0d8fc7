// The extended onset decisions of all 24 bands side by side, one lane per
// band: each lane's results and state equal those of the band's
// QzBandTrigger::process (with its QzDecayingLevel and QzAttackRearm) bit for
// bit. The QzBandTrigger objects keep the settings and compute the
// coefficients, which their owner copies in here with setBand(); the running
// state lives here.
//
// A run of samples goes in two passes. The scan (vector instructions, the
// fastest this processor has) takes every selected lane through the run as
// if no lane triggered: it advances the slow followers and the decaying
// levels and marks, per sample, the lanes whose envelope stands at or above
// the gate (the trigger level, or the decaying level above it), stands the
// rise above the slow follower, or lies at or below the re-arm level. The
// decisions then walk those marks sample by sample with the lanes' armed
// states and minimum times, which most samples leave unchanged. A trigger
// changes the lane's decaying level from that sample on: the lane's level
// and marks are computed again from there, lane by lane. Triggers come a
// few times a second, so the run costs little more than the scan.
//
// Threads: process() on the audio thread; everything else on any thread,
// never concurrently with process().
#pragma once

#include "QzBandBank.h"
#include "QzBandTrigger.h"
#include "QzParameterIndex.h"

#include <cstdint>
#include <limits>

class QzBandTriggerBank
{
public:
    // The lanes' settings and running state, as the scans read and write
    // them.
    struct Lanes
    {
        // Settings.
        float triggerLevel[cNumOfBands];
        float rearmLevel[cNumOfBands];
        std::uint32_t minimumSamples[cNumOfBands];
        float dropGain[cNumOfBands];
        float decayFactor[cNumOfBands];
        float riseGain[cNumOfBands];
        float slowCoefficient[cNumOfBands];
        // Bit b: band b's retrigger cancel, or its re-arm on an attack, is on.
        std::uint32_t retriggerOn;
        std::uint32_t attackOn;
        // Running state.
        float level[cNumOfBands];
        float slow[cNumOfBands];
        std::uint32_t countdown[cNumOfBands];
        std::uint32_t armed; // bit b: band b is armed
    };

    // What a scan marks for each sample j of a run (bit b: band b).
    struct Marks
    {
        // outputs[j].envelope[b] >= the gate: the larger of the trigger level
        // and the decaying level, as that falls with no trigger in the run.
        std::uint32_t gate[QzBandBank::cBlockSize];
        // The envelope stands the rise above the slow follower (whether or
        // not the re-arm on an attack is on).
        std::uint32_t attack[QzBandBank::cBlockSize];
        // The envelope lies at or below the re-arm level.
        std::uint32_t rearm[QzBandBank::cBlockSize];
        // The run's results: the samples with a +1 result, fireSample[i]
        // for i < fires in increasing order, with their bands in
        // fireBands[i] (bit b: band b); maxima[b] is band b's loudest
        // envelope value of the run (where a value greater than the peak,
        // from 0, replaces it).
        int fires;
        int fireSample[QzBandBank::cBlockSize];
        std::uint32_t fireBands[QzBandBank::cBlockSize];
        float maxima[cNumOfBands];
    };

    // One implementation of the scan over a run of 2 to cBlockSize samples;
    // each gives the same marks and state. For the lanes of `bands` it
    // advances slow and level (no lane triggering), writes the marks (but
    // the fires) and the maxima, and sets outputs[j].detection[b] to 0; other
    // lanes are left alone, state and outputs, and their marks are
    // undefined.
    using Scan = void (*)(Lanes& lanes, Marks& marks, QzBandBank::Outputs* outputs, int count,
                          std::uint32_t bands);
    struct ScanChoice
    {
        const char* name;
        Scan scan;
    };
    // The scans this build has that this processor can run, fastest first.
    static int getScans(ScanChoice* choices, int capacity);

    QzBandTriggerBank();

    // The scan process() uses, by default the fastest (getScans).
    void setScan(Scan s) { scan = s; }

    // The settings of band b's trigger: levels, minimum time and both
    // extensions' coefficients; its running state stays.
    void setBand(int b, const QzBandTrigger& trigger);
    // Band b's running state from or into a QzBandTrigger (countdown,
    // armed, decaying level, slow follower).
    void setState(int b, const QzBandTrigger& trigger);
    void getState(int b, QzBandTrigger& trigger) const;
    void setDetectorState(int b, std::uint32_t countdown, bool armed);
    std::uint32_t getCountdown(int b) const { return lanes.countdown[b]; }
    bool isArmed(int b) const { return (lanes.armed >> b & 1) != 0; }
    // Armed and idle.
    void clearBand(int b);
    // The decaying level and the slow follower back to 0; the detector's
    // state stays.
    void clearLevels(int b);

    // Audio thread. For each of `count` samples j, the bands of `bands`
    // (bit b: band b) take outputs[j].envelope[b] and replace
    // outputs[j].detection[b] by their own result; the others are left
    // alone, state and outputs.
    void process(QzBandBank::Outputs* outputs, int count, std::uint32_t bands);
    // The fires and maxima of the last process(), for its bands.
    const Marks& getMarks() const { return marks; }

private:
    // One sample of the selected lanes, lane by lane.
    void processLanes(QzBandBank::Outputs& sample, std::uint32_t bands);
    void processLane(int b, float e, std::int32_t& detection);
    // The decisions over a scanned run; `startLevel` holds the lanes'
    // decaying levels from before the scan.
    void decide(QzBandBank::Outputs* outputs, int count, std::uint32_t bands,
                const float* startLevel);
    // What the decisions keep while they walk a run.
    struct Decisions
    {
        static constexpr std::int64_t cNever = std::numeric_limits<std::int64_t>::max();
        QzBandBank::Outputs* outputs;
        int count;
        std::uint32_t bands;
        const float* startLevel;
        // Armed lanes, and the selected lanes armed and disarmed.
        std::uint32_t armed, armedOn, disarmedOn;
        // A lane's countdown as the sample from which it is 0: `closed`
        // holds the lanes whose countdown is not yet 0, the earliest of
        // which opens at nextOpen; `counting` those whose countdown ran at
        // all (openAt holds only theirs).
        std::int64_t openAt[cNumOfBands];
        std::uint32_t closed = 0;
        std::uint32_t counting = 0;
        std::int64_t nextOpen = cNever;
        // For the lanes of `followed`: their level before sample from[b],
        // where the scan's level no longer holds.
        std::uint32_t followed = 0;
        int from[cNumOfBands];
        float fromLevel[cNumOfBands];
    };
    // Sample j, where some lane may trigger or re-arm; kept out of the walk
    // over the samples, so that the walk keeps its few values in registers.
    [[gnu::noinline]] void decideSample(Decisions& d, int j, std::uint32_t attackOn);
    // Lane b triggered at sample j: its decaying level from there on, and
    // its gate marks after j. The lane's level before sample `from` was
    // `fromLevel`, and it did not trigger in between.
    float followTrigger(int b, const QzBandBank::Outputs* outputs, int count, int j, int from,
                        float fromLevel);
    // One sample's fall of a decaying level without a trigger, as
    // QzDecayingLevel::follow has it.
    float follow(int b, float l, float e) const
    {
        if (l == 0.0f)
            return l;
        const float decayed = l * lanes.decayFactor[b];
        const float followed = e * lanes.dropGain[b];
        return followed > decayed ? followed : (decayed >= lanes.triggerLevel[b] ? decayed : 0.0f);
    }

    Lanes lanes;
    Marks marks;
    Scan scan;
};
