// The trigger events of the bands that crosstalk cancel compares, kept as
// the bands' histories are written, so that a hit is decided from a few
// events instead of scans of the histories: each band's latest triggers (by
// the count of rows its history row had been written before them) and the
// loudest envelope value from each trigger up to the next. Its answers equal
// those of the scans: where a question reaches back beyond what it holds
// (before it began to follow the band, before the band's history was last
// cleared, or before the oldest event it had to let go), it says so and the
// caller scans the histories instead.
//
// "Loudest" is what a scan from 0 keeps: a value replaces the peak only
// when it is greater, so NaNs, negative values and -0 never do. That is the
// same whatever the order, so stretches can be combined.
//
// Audio thread only.
#pragma once

#include "QzBandBank.h"
#include "QzHistoryRows.h"
#include "QzParameterIndex.h"

#include <cstdint>

class QzCrosstalkIndex
{
public:
    static constexpr int cRows = cNumOfBands / QzHistoryRows::cBands;
    // The triggers kept per band: many more than a band has within the
    // longest window and scan.
    static constexpr int cEvents = 32;
    static constexpr std::uint32_t cNone = 0xffffffff;

    // Follows exactly the bands of `bands` from now on; a band not followed
    // before starts with no events.
    void follow(std::uint32_t bands);
    std::uint32_t getFollowed() const { return followed; }
    // The histories of the bands of `bands` were cleared: their events go.
    void forget(std::uint32_t bands);

    // After a run of `count` rows was written to the histories with the bands
    // of `bandsOn` on (a row of eight bands with none on is not written):
    // band b's envelope and result of sample j are outputs[j].envelope[b]
    // and outputs[j].detection[b]. For the bands of `known`, the list of
    // samples with a +1 result (fireSample[i] for i < fires, increasing,
    // with their bands in fireBands[i], bit b: band b) and maxima[b] (band
    // b's loudest envelope of the run) give the same; the others' are read
    // from outputs.
    void record(const QzBandBank::Outputs* outputs, int count, std::uint32_t bandsOn,
                std::uint32_t known, int fires, const int* fireSample,
                const std::uint32_t* fireBands, const float* maxima);

    // Band c's earliest trigger at an age youngest..oldest of its history
    // row as of the last run: true with its age, or with cNone where there is
    // none; false where the events do not reach back that far.
    bool earliestTrigger(int c, std::uint32_t youngest, std::uint32_t oldest,
                         std::uint32_t& age) const;
    // The loudest envelope value of band x from its trigger at age hitAge
    // to age newestAge, which lies in the last run (whose outputs are given):
    // true with the value, false where the events do not hold that trigger.
    bool peakSince(int x, std::uint32_t newestAge, std::uint32_t hitAge,
                   const QzBandBank::Outputs* outputs, float& peak) const;

private:
    struct Band
    {
        // A ring of events, the oldest at `first`: their row counts and,
        // but for the newest, the loudest value from each to the next.
        std::uint64_t at[cEvents];
        float loudest[cEvents];
        int first = 0;
        int count = 0;
        // Every trigger from this row count on is among the events.
        std::uint64_t horizon = 0;
        // Where the last run has triggers: the newest event before it, and
        // its loudest value up to the run's start.
        bool spans = false;
        std::uint64_t spanAt = 0;
        float spanLoudest = 0.0f;
    };

    static float loudest(float peak, float e) { return e > peak ? e : peak; }
    static float loudestOf(const QzBandBank::Outputs* outputs, int b, int from, int to);
    static_assert((cEvents & (cEvents - 1)) == 0, "a ring of a power of two");
    int slot(const Band& d, int i) const { return (d.first + i) & (cEvents - 1); }
    void push(int b, std::uint64_t at);
    // A band with a trigger in the run, or one not known.
    void recordBand(int b, const QzBandBank::Outputs* outputs, int count, bool isKnown, int fires,
                    const int* fireSample, const std::uint32_t* fireBands);

    Band bands[cNumOfBands];
    // The loudest value of each band's newest event up to the start of the
    // last run, and within the last run (from the event, if it lies there):
    // side by side, as every run updates them.
    float beforeRun[cNumOfBands] = {};
    float inRun[cNumOfBands] = {};
    std::uint32_t followed = 0;
    // Rows written to each history row, and that count before the last run.
    std::uint64_t writes[cRows] = {};
    std::uint64_t runStart[cRows] = {};
};
