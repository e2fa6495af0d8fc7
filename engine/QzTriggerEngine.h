// The analysis core: 24 bands, each detecting hits in its filtered band of the
// input, the note queue, the audio output, and the parameter table with the
// current real value of every parameter.
//
// Everything that leaves the engine, notes and audio alike, is delayed by the
// scan length, so that a note's velocity window lies in the past when the
// note is emitted. Bands are indexed 0..23 here; users count them from 1.
//
// Threads: processSample() and getNoteEvents() run on the audio thread;
// setParameter() on any thread between two samples; setSampleRate(),
// releaseAllNotes(), reset() and resetBand() on any thread, never
// concurrently with processing. The display accessors may be read from the
// user-interface thread while the audio thread writes; a reference into a
// history must not be held across setSampleRate().
//
// The bands' running state (section histories, envelopes, detector states)
// is computed in a QzBandBank; the component objects hold the settings and
// coefficients. Their running-state fields show the state as of the last
// display accessor call or parameter change of the band.
#pragma once

#include "QzBandBank.h"
#include "QzBiquad.h"
#include "QzCompander.h"
#include "QzEnvelopeFollower.h"
#include "QzNoteEvent.h"
#include "QzOnsetDetector.h"
#include "QzParameter.h"
#include "QzParameterIndex.h"
#include "QzRingBuffer.h"

#include <cstdint>
#include <vector>

class QzTriggerEngine
{
public:
    QzTriggerEngine();
    virtual ~QzTriggerEngine() = default;

    // Resizes and clears the histories and the output delay, rescales the
    // detectors and lowers section frequencies above half the rate (the
    // parameter values stay). Does nothing for the current rate. fs > 0.
    // Throws QzException("Out of memory") if the histories cannot be had; the
    // engine then keeps its old rate and a retry redoes the whole change.
    void setSampleRate(float fs);
    float getSampleRate() const { return sampleRate; }

    // One input sample in, one output sample (delayed by the scan length) to
    // `out`. Returns whether note records are queued for this sample. Before
    // the first setSampleRate() the output is 0 and nothing is queued.
    bool processSample(float in, float* out);

    // processSample() over `count` samples: out[j] (if out is not null)
    // receives the output of in[j], and after each sample j that queued note
    // records, onNotes(j, events, eventCount) is called with that queue. The
    // results equal those of processSample() sample by sample; the bands'
    // chains are computed for up to QzBandBank::cBlockSize samples at once,
    // which is much faster. A parameter set by another thread while this
    // runs may take effect that many samples late.
    template <typename OnNotes>
    void processBlock(const float* in, float* out, std::uint32_t count, OnNotes&& onNotes);

    // The queue of the last processSample() or releaseAllNotes(), in band
    // order; valid until the next call of either or reset().
    const QzNoteEvent* getNoteEvents(std::int32_t& count) const
    {
        count = eventCount;
        return events;
    }

    // Queues a note-off for every sounding note; returns whether it queued
    // any. Histories, detectors and filters are untouched.
    bool releaseAllNotes();
    // Clears all running state, the queue and the output delay.
    void reset();
    // Clears one band's running state without queueing a note-off. The
    // compander, the remembered note and all parameters stay.
    void resetBand(int b);

    // Converts the normalised value with the parameter's mapping and applies
    // it; afterwards `changed` holds exactly the index given, or nothing for
    // an index outside the table. Acts on the next sample. `changed` must have
    // room for one index reserved, so that nothing is allocated here.
    void setParameter(std::int32_t index, float normalised, std::vector<std::int32_t>& changed);
    // Applies a real value. A value outside the parameter's range is clamped
    // into it, one that is not a number becomes the minimum, and integer
    // parameters snap to whole steps, so no caller can push the engine out
    // of the ranges its buffers are sized for.
    void applyValue(std::int32_t index, float real, std::vector<std::int32_t>& changed);
    // Real value to 0..1 with the parameter's mapping; 0 outside the table.
    float normalize(std::int32_t index, float real) const;

    // Current real value; 0 outside the table.
    float getValue(std::int32_t index) const;
    // Descriptor; a default descriptor outside the table.
    const QzParameter& getParameterInfo(std::int32_t index) const;

    // The implementation of the band chains, by default the fastest this
    // processor runs (QzBandBank::getKernels); all give the same results.
    void setBandKernel(QzBandBank::Kernel kernel) { bank.kernel = kernel; }

    // Delay of notes and audio in samples: the velocity scan window.
    std::uint32_t getScanLength() const { return scanLength; }

    // Display accessors for band b (0..23); outside that range they return
    // an idle component with no history.
    const QzBiquad& getBandFilter(int b) const;
    const QzOnsetDetector& getOnsetDetector(int b) const;
    const QzRingBuffer<float>& getEnvelopeHistory(int b) const;
    const QzRingBuffer<std::int32_t>& getTriggerHistory(int b) const;

    // Velocity 0..127 of a note-on of band b from the band's histories over
    // the scan window, its compander and the global factor; 0 for a band
    // outside 0..23. Called when a note-on is queued.
    std::int32_t computeVelocity(int b);
    // The same computation on given histories: the loudest envelope value of
    // the `scanLength` newest samples (stopping after the newest -1 in
    // `triggers`) mapped from dB to velocity, or 100 without measurement;
    // then the compander, the clamp to 1..127 and `gainFactor`. With
    // newestAge > 0 the window ends that many writes before the newest.
    static std::int32_t velocityFromHistories(const QzRingBuffer<float>& envelopes,
                                              const QzRingBuffer<std::int32_t>& triggers,
                                              std::uint32_t scanLength, bool measured,
                                              const QzCompander& compander, float gainFactor,
                                              std::uint32_t newestAge = 0);

    static bool isValidIndex(std::int32_t index) { return index >= 0 && index < par_NumOfParams; }
    static bool isValidBand(int b) { return b >= 0 && b < cNumOfBands; }

private:
    // The bands' chains and histories over count (at most
    // QzBandBank::cBlockSize) input samples; false without storage, when
    // nothing can be processed.
    bool analyseBlock(const float* in, int count);
    // The rest of processSample() for sample j of the analysed block.
    bool finishSample(int j, float in, float* out);
    void buildParameterTable();
    float conformValue(std::int32_t index, float real) const;
    void applyBandValue(int kind, int b, float oldValue, float real);
    void applyGlobalValue(std::int32_t index, float real);
    void updateMixEntry(int b);
    // Copies band b's coefficients, follower factors and detector levels
    // from the component objects into the bank.
    void loadBandCoefficients(int b);
    // Runs `change` on band b's detector with its running state from the
    // bank, then stores the result in both.
    template <typename Change> void changeDetector(int b, Change change);
    // Copies band b's running state from the bank into the component objects.
    void publishBandState(int b) const;
    bool anyNoteOffOwed() const;
    void updateCachedGains();
    std::uint32_t scanLengthFor(float scanSeconds) const;
    // Queues notes from one result per band (+1 hit, -1 re-arm, 0 nothing);
    // bands whose bit is clear in `withResult` count as 0.
    // The velocity of a note-on is measured on the histories as they were
    // `newestAge` writes ago.
    void generateEvents(const std::int32_t* results, std::uint32_t withResult,
                        std::uint32_t newestAge);
    std::int32_t computeVelocity(int b, std::uint32_t newestAge);

    float sampleRate = 0.0f;
    float values[par_NumOfParams];
    QzParameter parameters[par_NumOfParams];
    QzNoteEvent events[cNumOfBands] = {};
    std::int32_t eventCount = 0;
    // Mutable for the display accessors, which publish the running state.
    mutable QzBiquad firstSections[cNumOfBands];
    mutable QzBiquad secondSections[cNumOfBands];
    mutable QzEnvelopeFollower followers[cNumOfBands];
    mutable QzOnsetDetector detectors[cNumOfBands];
    QzBandBank bank;
    QzRingBuffer<float> envelopeHistories[cNumOfBands];
    QzRingBuffer<std::int32_t> triggerHistories[cNumOfBands];
    float soundingNote[cNumOfBands];
    float soundingChannel[cNumOfBands];
    bool pendingNoteOff[cNumOfBands] = {};
    bool sounding[cNumOfBands] = {};
    std::uint32_t scanLength = 0;
    QzRingBuffer<float> outputDelay;
    QzCompander companders[cNumOfBands];

    // Linear gains of the current dB values, refreshed whenever one of those
    // values is applied, so the per-sample path converts nothing.
    float inputGain = 1.0f;
    bool inputMuted = false;
    float outputGain = 1.0f;
    bool outputMuted = false;
    std::int32_t outputMode = 2;
    // The bank's bandsOn and the length of the block last analysed: only the
    // bands that are on are visited.
    std::uint32_t blockBandsOn = 0;
    std::uint32_t blockLength = 0;
};

template <typename OnNotes>
void QzTriggerEngine::processBlock(const float* in, float* out, std::uint32_t count,
                                   OnNotes&& onNotes)
{
    for (std::uint32_t done = 0; done < count;)
    {
        const std::uint32_t rest = count - done;
        const int n =
            rest < QzBandBank::cBlockSize ? static_cast<int>(rest) : QzBandBank::cBlockSize;
        const bool analysed = analyseBlock(in + done, n);
        for (int j = 0; j < n; ++j)
        {
            const std::uint32_t i = done + static_cast<std::uint32_t>(j);
            float* const o = out != nullptr ? out + i : nullptr;
            if (!analysed)
            {
                eventCount = 0;
                if (o != nullptr)
                    *o = 0.0f;
            }
            else if (finishSample(j, in[i], o))
            {
                onNotes(i, static_cast<const QzNoteEvent*>(events), eventCount);
            }
        }
        done += static_cast<std::uint32_t>(n);
    }
}
