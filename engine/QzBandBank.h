// The running chains of all 24 bands (two filter sections, envelope follower,
// onset detector) with their state and coefficients in groups of four bands,
// one lane per band, so that one sample of four bands is computed with vector
// instructions. Every lane performs exactly the operations, in the order and
// precision, of QzBiquad::process, QzEnvelopeFollower::process and
// QzOnsetDetector::process, so the results equal those of the components bit
// for bit; the components keep the settings and compute the coefficients,
// which their owner copies in here.
//
// Threads: process() on the audio thread; everything else on any thread,
// never concurrently with process().
#pragma once

#include "QzParameterIndex.h"

#include <cstddef>
#include <cstdint>

class QzBandBank
{
public:
    static constexpr int cLanes = 4;
    static constexpr int cGroups = cNumOfBands / cLanes;
    static_assert(cNumOfBands % cLanes == 0, "whole groups of bands");

    // Samples of one process() call at most.
    static constexpr int cBlockSize = 64;

    // One implementation of process(); each computes the same results.
    using Kernel = void (*)(QzBandBank& bank, const float* x, int count);
    struct KernelChoice
    {
        const char* name;
        Kernel kernel;
    };
    // The kernels this build has that this processor can run, fastest first.
    static int getKernels(KernelChoice* choices, int capacity);

    QzBandBank();
    // The groups live in the bank's own storage.
    QzBandBank(const QzBandBank&) = delete;
    QzBandBank& operator=(const QzBandBank&) = delete;

    // Audio thread. Advances every band that is on by the count (1 to
    // cBlockSize) input samples x: afterwards outputs[j] holds, for sample j,
    // each band's envelope, its detector result (+1, -1, 0) and its filtered
    // sample times its mix gain (+0 for a band outside the mix), and mix[j]
    // the sum of the mix products of the bands that are on, from +0 in band
    // order. Bands that are off keep their state; their outputs are
    // undefined.
    void process(const float* x, int count) { kernel(*this, x, count); }

    // What process() does for band b alone, one sample after the other with
    // plain arithmetic: for a group with only one band on, this is faster
    // than computing all four lanes.
    void processBand(int b, const float* x, int count);
    // mix[0..count - 1] from outputs[0..count - 1], band by band.
    void sumMixes(int count);

    // The band's switch; a band that is off is left exactly as it is.
    void setBandOn(int b, bool on);
    // The mix gain applies when inMix is set.
    void setMixEntry(int b, bool inMix, float gain);
    // Normalised coefficients (b0/a0, b1/a0, b2/a0, a1/a0, a2/a0) of the
    // band's first (stage 0) or second section.
    void setSectionCoefficients(int stage, int b, double nb0, double nb1, double nb2, double na1,
                                double na2);
    void setFollowerCoefficients(int b, float attack, float release);
    void setDetectorLevels(int b, float triggerLevel, float rearmLevel,
                           std::uint32_t minimumSamples);
    void setDetectorState(int b, std::uint32_t countdown, bool armed);
    // Section histories, envelope and detector back to their start.
    void clearSection(int stage, int b);
    void clearBand(int b);

    // Band b's running state and outputs.
    struct SectionState
    {
        double x1, x2, y1, y2;
    };
    SectionState getSectionState(int stage, int b) const;
    // Whether band b's running state (section histories and envelope) is
    // made of finite numbers only.
    bool isBandFinite(int b) const;
    // Whether every band's envelope is a finite number.
    bool envelopesFinite() const;
    float getEnvelope(int b) const { return groups[b / cLanes].envelope[b % cLanes]; }
    std::uint32_t getCountdown(int b) const { return groups[b / cLanes].countdown[b % cLanes]; }
    bool isArmed(int b) const { return groups[b / cLanes].armed[b % cLanes] != 0; }

    // Everything of four bands side by side, one lane each, so that a group
    // is reached from one address.
    struct Section
    {
        double b0[cLanes], b1[cLanes], b2[cLanes], a1[cLanes], a2[cLanes];
        double x1[cLanes], x2[cLanes], y1[cLanes], y2[cLanes];
    };
    struct Group
    {
        Section sections[2];
        std::int64_t laneOnWide[cLanes]; // all bits set for a band that is on
        float attackCoefficient[cLanes];
        float releaseCoefficient[cLanes];
        float envelope[cLanes];
        float triggerLevel[cLanes];
        float rearmLevel[cLanes];
        float mixGain[cLanes];
        std::uint32_t minimumSamples[cLanes];
        std::uint32_t countdown[cLanes];
        std::int32_t armed[cLanes];   // all bits set while armed, else 0
        std::int32_t laneOn[cLanes];  // all bits set for a band that is on
        std::int32_t mixMask[cLanes]; // all bits set for a band in the mix
        // To a whole number of cache lines, so that every group starts on one.
        std::int32_t padding[12];
    };
    static_assert(sizeof(Group) % 64 == 0, "groups of whole cache lines");

    // What process() gives for one sample, by band.
    struct Outputs
    {
        float envelope[cNumOfBands];
        std::int32_t detection[cNumOfBands];
        float mixProduct[cNumOfBands];
    };

    // cGroups groups, the first at a cache-line boundary, so that no vector
    // access straddles two lines. The bank itself needs no more than the
    // usual alignment: hosts and stacks that give no more stay safe.
    Group* groups;
    std::uint32_t bandsOn = 0; // bit b: band b is on
    // Bit b: band b's detector results are decided elsewhere from its
    // envelope. A kernel may then leave the band's detector state and
    // detection outputs alone (the AVX2 kernel does so for whole octets of
    // such bands); everything else is computed as for any band.
    std::uint32_t detectorsOff = 0;
    // Bit g: some band of group g is on, or every one.
    std::uint32_t groupsOn() const { return groupsOnMask; }
    std::uint32_t groupsFull() const { return groupsFullMask; }
    Outputs outputs[cBlockSize];
    float mix[cBlockSize];

    Kernel kernel;

private:
    // groupsOn() and groupsFull(), kept by setBandOn().
    std::uint32_t groupsOnMask = 0;
    std::uint32_t groupsFullMask = 0;

    static constexpr std::size_t cLineSize = 64;
    unsigned char groupStorage[cGroups * sizeof(Group) + cLineSize];
};
