// The analysis core: 24 bands, each detecting hits in its filtered band of the
// input, the note queue, the audio output, and the current real value of
// every parameter (QzParameterValues, with the descriptors of the parameter
// table).
//
// Everything that leaves the engine, notes and audio alike, is delayed by the
// scan length, so that a note's velocity window lies in the past when the
// note is emitted. Bands are indexed 0..23 here; users count them from 1.
//
// Threads. The engine has two sides. The audio side (the band chains, the
// note state, the histories, the output delay) belongs to the audio thread:
// processSample(), processBlock(), getNoteEvents(), applyPendingChanges().
// setParameter() may come from any thread at any time, also from several
// at once: it stores the new value (visible at once to getValue()) and marks
// it pending; the audio thread applies pending values whole at the start of
// its next run of samples, so a run never sees half a change. Structural
// calls (setSampleRate(), releaseAllNotes(), reset(), resetBand()) come from
// any thread, never concurrently with processing. The display reads
// (readFilter(), readDetector(), QzHistoryView) may come from any thread at
// any time and never write engine state.
//
// The bands' running state (section histories, envelopes, detector states)
// is computed in a QzBandBank; the component objects of the audio side hold
// the settings and compute the coefficients.
#pragma once

#include "QzAttackFinder.h"
#include "QzAttackPeak.h"
#include "QzBandBank.h"
#include "QzBandTrigger.h"
#include "QzBandTriggerBank.h"
#include "QzBiquad.h"
#include "QzCompander.h"
#include "QzCrosstalkCancel.h"
#include "QzCrosstalkIndex.h"
#include "QzEnvelopeFollower.h"
#include "QzHistoryRows.h"
#include "QzNoteDelay.h"
#include "QzNoteEvent.h"
#include "QzOnsetDetector.h"
#include "QzParameter.h"
#include "QzParameterIndex.h"
#include "QzParameterValues.h"
#include "QzRingBuffer.h"
#include "QzRingNote.h"
#include "QzTransientRise.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class QzHistoryView;

class QzTriggerEngine
{
public:
    // The sample rates the engine serves, in Hz. Hosts run at 8000 to
    // 384000 Hz; the bounds leave a margin on both sides.
    static constexpr float cMinimumSampleRate = 4000.0f;
    static constexpr float cMaximumSampleRate = 768000.0f;
    // Note records one sample can queue: per band its note-off, and its
    // note-on with the note-off of the same note sounding from another band.
    static constexpr int cMaxEventsPerSample = 3 * cNumOfBands;
    static constexpr int cNumOfMidiChannels = 16;
    static constexpr int cNumOfMidiNotes = 128;

    QzTriggerEngine();
    virtual ~QzTriggerEngine();
    QzTriggerEngine(const QzTriggerEngine&) = delete;
    QzTriggerEngine& operator=(const QzTriggerEngine&) = delete;

    // Structural. Allocates the histories and the output delay for the new
    // rate first; only when that succeeds does anything change: then the
    // histories are cleared, the detectors rescaled, and each section's
    // frequency is the cutoff parameter's value lowered to half the rate
    // where needed. Sounding notes are owed their note-offs (their re-arms
    // were in the cleared histories). Returns false, changing nothing, for a
    // rate outside cMinimumSampleRate..cMaximumSampleRate (or not a number)
    // and when the storage cannot be had. Does nothing for the current rate.
    bool setSampleRate(float fs);
    // Any thread.
    float getSampleRate() const { return sampleRate.load(std::memory_order_relaxed); }

    // Audio thread. One input sample in, one output sample (delayed by the
    // scan length) to `out`. Returns whether note records are queued for
    // this sample. Before the first setSampleRate() the output is 0 and
    // nothing is queued. Input that is not a finite number counts as
    // silence; a band whose running state stops being finite is reset (its
    // sounding note gets its note-off); the output is always finite.
    bool processSample(float in, float* out);

    // Audio thread. processSample() over `count` samples: out[j] (if out is
    // not null) receives the output of in[j], and after each sample j that
    // queued note records, onNotes(j, events, eventCount) is called with that
    // queue. The results equal those of processSample() sample by sample; the
    // bands' chains are computed for up to QzBandBank::cBlockSize samples at
    // once, which is much faster. Pending parameter changes are applied at
    // the start of each such run.
    template <typename OnNotes>
    void processBlock(const float* in, float* out, std::uint32_t count, OnNotes&& onNotes);

    // Audio thread, or any thread when nothing processes: applies the
    // parameter values set since the last call to the audio side.
    void applyPendingChanges();

    // The queue of the last processSample() or releaseAllNotes(), in band
    // order; valid until the next call of either or reset().
    const QzNoteEvent* getNoteEvents(std::int32_t& count) const
    {
        count = eventCount;
        return events;
    }

    // Structural. Queues a note-off for every sounding note; returns whether
    // it queued any. Histories, detectors and filters are untouched.
    bool releaseAllNotes();
    // Structural. Clears all running state, the queue and the output delay.
    // Sounding notes are owed their note-offs, which the next sample queues.
    void reset();
    // Structural (the audio thread calls it itself at a run boundary):
    // clears one band's running state. A sounding note of the band is owed
    // its note-off, which the next sample queues. The compander, the
    // remembered note and all parameters stay.
    void resetBand(int b);

    // Any thread. Converts the normalised value with the parameter's mapping
    // and stores it; afterwards `changed` holds exactly the index given, or
    // nothing for an index outside the table. The audio side applies it at
    // its next run (or applyPendingChanges()). `changed` must have room for
    // one index reserved, so that nothing is allocated here.
    void setParameter(std::int32_t index, float normalised, std::vector<std::int32_t>& changed);
    // The same without a list: returns whether the index was valid.
    bool setParameter(std::int32_t index, float normalised);
    // Any thread. Stores a real value. A value outside the parameter's range
    // is clamped into it, one that is not a number becomes the minimum, and
    // integer parameters snap to whole steps, so no caller can push the
    // engine out of the ranges its buffers are sized for.
    void applyValue(std::int32_t index, float real, std::vector<std::int32_t>& changed);
    bool applyValue(std::int32_t index, float real);
    // Real value to 0..1 with the parameter's mapping; 0 outside the table.
    float normalize(std::int32_t index, float real) const;
    // The normalised value that setParameter(index, normalised) leaves the
    // parameter at: the value re-derived from the snapped real value.
    float renormalize(std::int32_t index, float normalised) const;
    // The real value that setParameter(index, normalised) would store; 0
    // outside the table. Changes nothing.
    float realValueOf(std::int32_t index, float normalised) const;

    // Any thread. Current real value; 0 outside the table.
    float getValue(std::int32_t index) const;
    // Descriptor; a default descriptor outside the table.
    const QzParameter& getParameterInfo(std::int32_t index) const;

    // The implementation of the band chains, by default the fastest this
    // processor runs (QzBandBank::getKernels); all give the same results.
    // Never concurrently with processing.
    void setBandKernel(QzBandBank::Kernel kernel) { bank.kernel = kernel; }
    // The same for the scan of the extended triggers.
    void setTriggerScan(QzBandTriggerBank::Scan scan) { triggerBank.setScan(scan); }
    // Whether crosstalk cancel asks its index of the bands' triggers (the
    // default) or reads the histories entry by entry; both give the same
    // results. Never concurrently with processing.
    void setCrosstalkIndexed(bool indexed) { crosstalkIndexed = indexed; }

    // Any thread. The velocity scan window in samples for the current scan
    // time and rate.
    std::uint32_t getScanLength() const;
    // Any thread. Delay of notes and audio in samples: the scan window, the
    // attack window while notes are sent on their attacks, and the longest
    // ring note judgement of the bands while one is on.
    std::uint32_t getLatency() const;
    // Whether a change of the parameter may change getLatency().
    static bool affectsLatency(std::int32_t index);
    // The longest attack window, in seconds: the search span of the attacks
    // that velocities are measured from, whatever the window.
    static constexpr float cMaximumAttackSeconds = 0.015f;
    // The longest time from a trigger to its ring note's judgement, in
    // seconds (the Ring%iTime row's maximum).
    static constexpr float cMaximumRingSeconds = 0.2f;

    // Display reads, any thread, writing nothing of the engine. readFilter
    // sets the section's settings (rate, type, frequency, q, gain) as the
    // band's first section has them for the current parameter values, and
    // computes its coefficients; its running state and response grid stay.
    // readDetector sets the detector's settings (rate, threshold,
    // hysteresis, minimum time and the levels). Bands outside 0..23 give an
    // idle section, detector and level. The histories are read through
    // QzHistoryView.
    void readFilter(int b, QzBiquad& section) const;
    void readDetector(int b, QzOnsetDetector& detector) const;
    // The settings of the band's retrigger cancel (rate, drop, sample rate),
    // idle, so that a display can retrace the level over the histories.
    void readDecayingLevel(int b, QzDecayingLevel& level) const;

    // The audio side of band b (0..23) as it stands, settings and running
    // state: for tests and tools, never concurrently with processing.
    // Outside 0..23 they return an idle component with no history.
    QzBiquad getBandFilter(int b) const;
    QzOnsetDetector getOnsetDetector(int b) const;
    QzHistoryColumn<float> getEnvelopeHistory(int b) const;
    QzHistoryColumn<std::int32_t> getTriggerHistory(int b) const;

    // Audio thread. Velocity 1..127 of a note-on of band b from the band's
    // histories over the scan window, its compander and the global factor;
    // 0 for a band outside 0..23. Called when a note-on is queued.
    std::int32_t computeVelocity(int b);
    // The same computation on given histories: the loudest envelope value of
    // the `scanLength` newest samples (stopping after the newest -1 in
    // `triggers`) mapped from dB to velocity, or 100 without measurement;
    // then the compander, the clamp to 1..127 and `gainFactor`, and at last
    // the clamp to 1..127 again: a note-on of velocity 0 would read as a
    // note-off. With newestAge > 0 the window ends that many writes before
    // the newest.
    static std::int32_t velocityFromHistories(const QzRingBuffer<float>& envelopes,
                                              const QzRingBuffer<std::int32_t>& triggers,
                                              std::uint32_t scanLength, bool measured,
                                              const QzCompander& compander, float gainFactor,
                                              std::uint32_t newestAge = 0);

    static bool isValidIndex(std::int32_t index) { return index >= 0 && index < par_NumOfParams; }
    static bool isValidBand(int b) { return b >= 0 && b < cNumOfBands; }

private:
    friend class QzHistoryView;

    // Everything whose size follows the sample rate, replaced as a whole by
    // setSampleRate so that a reader never meets a half-resized band. The
    // bands' histories are rows of eight bands (b / 8), band b in column
    // b % 8: a run writes a row of each eight bands with some band on per
    // sample; the columns of bands that are off then take 0.
    static constexpr int cHistoryRows = cNumOfBands / QzHistoryRows::cBands;
    static_assert(cNumOfBands % QzHistoryRows::cBands == 0, "whole rows of bands");
    struct Histories
    {
        QzHistoryRows rows[cHistoryRows];
        QzRingBuffer<float> outputDelay;
        // The input as the bands hear it, written while attacks are looked
        // for, at the same ages as the rows.
        QzRingBuffer<float> input;
    };
    static std::unique_ptr<Histories> makeHistories(float fs);

    // The bands' chains and histories over count (at most
    // QzBandBank::cBlockSize) input samples; false without storage, when
    // nothing can be processed.
    bool analyseBlock(const float* in, int count);
    // The audio output of the analysed block: `count` samples to out (if
    // not null), delayed by the scan length.
    void finishBlock(const float* in, float* out, int count);
    // The note queue of sample j of the analysed block (one of
    // blockEventSamples, in increasing order); returns eventCount > 0.
    bool queueEventsOf(int j);
    // Audio side: applies the stored value of one parameter.
    void applyPending(std::int32_t index, bool always = false);
    // kind: the first index of the band kind (its par_ enumerator).
    void applyBandValue(std::int32_t kind, int b, float oldValue, float real);
    void applyGlobalValue(std::int32_t index, float real);
    // The detector extensions of a band: retrigger cancel, re-arm on an
    // attack (both in its QzBandTrigger) and crosstalk cancel.
    void applyExtensionValue(std::int32_t index, float real);
    void updateCrosstalk(int b);
    // Runs the band's extended trigger in place of the kernel's detector
    // results while one of its extensions is on.
    void updateExtendedTrigger(int b);
    void setExtensionsSampleRate(int b, float fs);
    // Whether band b's hit, due now (`newestAge` writes before the newest
    // history entry), is crosstalk of another band of its group.
    bool isCrosstalk(int b, std::uint32_t newestAge, QzCrosstalkCancel::Memo& memo) const;
    // Band b's detector result of the sample due now from the rows of
    // results (+1 hit, -1 re-arm, 0 nothing; bands whose bit is clear in
    // withResult have none), a hit that is crosstalk taken as nothing.
    std::int32_t resultOfBand(const std::uint64_t* results, std::uint32_t withResult, int b,
                              std::uint32_t newestAge, QzCrosstalkCancel::Memo& memo) const;
    void resetNonFiniteBands();
    void updateMixEntry(int b);
    // The section settings of band b for the given parameter values.
    void sectionSettings(int b, QzBiquad& section, float fs, std::int32_t type, float cutoff,
                         float q, float gain) const;
    void updateSections(int b);
    // Copies band b's coefficients, follower factors and detector levels
    // from the component objects into the bank.
    void loadBandCoefficients(int b);
    void loadSectionCoefficients(int b);
    void loadFollowerCoefficients(int b);
    // Runs `change` on band b's detector with its running state from the
    // bank, then stores the result in both (its levels among it).
    template <typename Change> void changeDetector(int b, Change change);
    // The applied value of band b's parameter of the kind.
    float applied(std::int32_t kind, int b) const { return parameterValues.getApplied(kind + b); }
    float applied(std::int32_t index) const { return parameterValues.getApplied(index); }
    bool anyNoteOffOwed() const;
    void updateCachedGains();
    std::uint32_t scanLengthFor(float scanSeconds, float fs) const;
    // The whole samples of a window given in milliseconds; 0 without a rate.
    static std::uint32_t windowSamplesFor(float milliseconds, float fs);
    // Queues notes from one result per band (+1 hit, -1 re-arm, 0 nothing),
    // given as the bytes of one word per row of eight bands; bands whose bit
    // is clear in `withResult` count as 0.
    // The velocity of a note-on is measured on the histories as they were
    // `newestAge` writes ago.
    void generateEvents(const std::uint64_t* results, std::uint32_t withResult,
                        std::uint32_t newestAge);
    // Queue a band's note-on and its note-off, keeping the stream paired per
    // channel and note: a note-on for a note another band holds ends that
    // note first (or, when that note began in this same sample, joins it);
    // a note-off goes out only when no other band holds the note.
    void holdNote(std::uint8_t note, std::uint8_t channel, std::uint8_t velocity);
    void releaseNote(std::uint8_t note, std::uint8_t channel);
    // The band's running state but its histories back to the start.
    void resetBandState(int b);
    std::int32_t computeVelocity(int b, std::uint32_t newestAge);
    // The same, from the attack that begins attackAge writes before the
    // newest when velocities follow the attack; as above otherwise.
    std::int32_t computeVelocity(int b, std::uint32_t newestAge, std::uint32_t attackAge);
    // Samples from the start of the rise of band b's hit to its trigger,
    // which lies newestAge + scanLength writes before the newest.
    std::uint32_t attackLead(int b, std::uint32_t newestAge) const;
    // The loudest of band b's filtered input over the attack peak's length
    // from the attack attackAge writes before the newest: the band's two
    // sections are run from rest over a warm-up before it, on the input
    // history.
    float bandAttackPeak(int b, std::uint32_t newestAge, std::uint32_t attackAge) const;
    // generateEvents() while notes are held back: the band's decisions go
    // to noteDelay, and the notes due at this sample (the clock's) go out.
    void generateDelayedEvents(const std::uint64_t* results, std::uint32_t withResult,
                               std::uint32_t newestAge, std::uint64_t now);
    // releaseAllNotes() while notes are held back: the notes not yet sent
    // are forgotten and every note sent and sounding ends now.
    void releaseDelayedNotes();
    // Marks the first sample of the analysed block, from `from` on, at
    // which a held-back note is due.
    void markDueSample(std::uint32_t from);
    void updateAttackSettings();
    // The ring note of band b from its parameters and the rate, and the
    // engine's ring window with it.
    void updateRingNote(int b);
    // A new hit of band b, triggered at clock `trigger`, ends the ring of
    // its hit before: that hit's judgement, if still to come, moves to just
    // before the new hit's rise, with the fall scaled to the shorter time.
    void judgeBeforeHit(int b, std::uint64_t trigger);
    // Band b's envelope history entry `age` writes before the newest.
    float envelopeAt(int b, std::uint32_t age) const;
    // The note a judged note-on of band b sends at clock `now` (whose
    // newest history entry is newestAge writes old): its ring note when
    // the band's envelope still rings at the judgement, else its note.
    std::uint8_t judgedNote(int b, const QzNoteDelay::Note& n, std::uint32_t newestAge,
                            std::uint64_t now) const;
    // Histories for display readers: pinned while a QzHistoryView exists.
    const Histories* pinHistories() const;
    void unpinHistories() const;

    std::atomic<float> sampleRate{0.0f};
    // Every parameter's value as setParameter stored it, which of them are
    // pending, and the values the audio side applied.
    QzParameterValues parameterValues;
    // Set by a sample-rate change, cleared when the cutoff is set: the
    // sections then run at most at half the rate.
    std::atomic<bool> cutoffLowered[cNumOfBands];

    // The audio side.
    QzNoteEvent events[cMaxEventsPerSample] = {};
    std::int32_t eventCount = 0;
    QzBiquad firstSections[cNumOfBands];
    QzBiquad secondSections[cNumOfBands];
    QzEnvelopeFollower followers[cNumOfBands];
    QzOnsetDetector detectors[cNumOfBands];
    QzBandBank bank;
    std::atomic<Histories*> histories{nullptr};
    float soundingNote[cNumOfBands];
    float soundingChannel[cNumOfBands];
    bool pendingNoteOff[cNumOfBands] = {};
    bool sounding[cNumOfBands] = {};
    // Bands holding each note, by channel - 1 and note: those with sounding
    // set for it.
    std::uint8_t noteHolders[cNumOfMidiChannels][cNumOfMidiNotes] = {};
    std::uint32_t scanLength = 0;
    QzCompander companders[cNumOfBands];
    // The detector extensions: their settings and coefficients per band, and
    // the bank that runs them. Bit b of extendedBands: band b's detector
    // results come from the trigger bank (which then keeps its running
    // state) instead of the kernels' plain detector; of extensionsOn: band
    // b's retrigger cancel or re-arm on an attack is on.
    QzBandTrigger bandTriggers[cNumOfBands];
    QzBandTriggerBank triggerBank;
    std::uint32_t extendedBands = 0;
    std::uint32_t extensionsOn = 0;
    QzCrosstalkCancel crosstalk;
    // The grouped bands' triggers, kept as the histories are written.
    QzCrosstalkIndex crosstalkIndex;
    bool crosstalkIndexed = true;
    // Notes on their attacks: the window in samples (0: notes at their
    // triggers), the attack search, the attack's peak for velocities, and
    // the notes held back, on a clock of the samples analysed (the first
    // of the block analysed last is blockStart).
    std::uint32_t attackWindow = 0;
    bool velocityFromAttack = false;
    QzAttackFinder attackFinder;
    QzAttackPeak attackPeak;
    QzTransientRise transientRise;
    // Samples the sections run before an attack whose peak is measured.
    std::uint32_t sectionWarmUp = 0;
    QzNoteDelay noteDelay;
    // The ring notes: each band's judgement, the longest judgement of the
    // bands in samples (0: none is on; the notes then wait no longer), and
    // which bands' sounding notes were judged.
    QzRingNote ringNotes[cNumOfBands];
    std::uint32_t ringWindow = 0;
    bool soundingJudged[cNumOfBands] = {};
    std::uint64_t clock = 0;
    std::uint64_t blockStart = 0;
    // Bands whose decided note has been sent and not yet ended, with their
    // note and channel: what a release of all notes must end.
    bool sent[cNumOfBands] = {};
    std::uint8_t sentNote[cNumOfBands] = {};
    std::uint8_t sentChannel[cNumOfBands] = {};

    // Display readers holding histories, and histories replaced while one
    // did: freed at the next sample-rate change without readers, or with the
    // engine.
    mutable std::atomic<int> displayReaders{0};
    std::vector<Histories*> retiredHistories;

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
    // Bit j: sample j of that block may queue notes (a band has a result,
    // or a note-off is owed); the others queue nothing.
    std::uint64_t blockEventSamples = 0;
    // The results the notes of the block follow: the detector results of a
    // scan length before each sample, one word per row of eight bands.
    std::uint64_t blockResults[QzBandBank::cBlockSize][cHistoryRows] = {};
    static_assert(QzBandBank::cBlockSize <= 64, "one bit per sample of a block");
};

// A display's read-only view of one band's envelope and trigger histories,
// any thread, while the audio thread writes them. It takes the newest
// position once, so all its reads are by age from that moment; entries the
// audio thread overwrites meanwhile (the oldest ones) show newer values. The
// storage stays valid while the view exists, also across a sample-rate
// change; a view must not outlive its engine.
class QzHistoryView
{
public:
    QzHistoryView(const QzTriggerEngine& engine, int band);
    ~QzHistoryView();
    QzHistoryView(const QzHistoryView&) = delete;
    QzHistoryView& operator=(const QzHistoryView&) = delete;

    // Entries in each history: the rate + 1, or 0 before any rate or for a
    // band outside 0..23.
    std::uint32_t getSize() const { return size; }
    // The entry written `age` writes before the newest; 0 for age >= size.
    float getEnvelope(std::uint32_t age) const
    {
        return age < size ? rows->getEnvelopeAtSlot(lane, rows->slotOf(age, newest)) : 0.0f;
    }
    std::int32_t getTrigger(std::uint32_t age) const
    {
        return age < size ? rows->getTriggerAtSlot(lane, rows->slotOf(age, newest)) : 0;
    }

    // Calls visit(age, trigger) for every non-zero trigger entry younger
    // than `count` (at most the size), newest first: one pass over the
    // slots in storage order, for readers that look at every entry.
    template <typename Visit> void forEachTrigger(std::uint32_t count, Visit&& visit) const
    {
        const std::uint32_t n = count < size ? count : size;
        if (n == 0)
            return;
        const std::uint32_t last = newest;
        const std::uint32_t newer = n < last + 1 ? n : last + 1;
        // Ages 0..newer - 1 lie at slots last down to last - newer + 1, the
        // older ones at slots size - 1 downwards.
        visitRun(last, 0, newer, visit);
        visitRun(last + size, newer, n, visit);
    }

private:
    // Entries of ages first..end - 1 at slots top - age, four at a time:
    // most entries are 0, so one test covers four.
    template <typename Visit>
    void visitRun(std::uint32_t top, std::uint32_t first, std::uint32_t end, Visit& visit) const
    {
        const QzHistoryRows& t = *rows;
        std::uint32_t age = first;
        for (; age + 4 <= end; age += 4)
        {
            const std::int32_t r0 = t.getTriggerAtSlot(lane, top - age);
            const std::int32_t r1 = t.getTriggerAtSlot(lane, top - age - 1);
            const std::int32_t r2 = t.getTriggerAtSlot(lane, top - age - 2);
            const std::int32_t r3 = t.getTriggerAtSlot(lane, top - age - 3);
            if ((r0 | r1 | r2 | r3) == 0)
                continue;
            if (r0 != 0)
                visit(age, r0);
            if (r1 != 0)
                visit(age + 1, r1);
            if (r2 != 0)
                visit(age + 2, r2);
            if (r3 != 0)
                visit(age + 3, r3);
        }
        for (; age < end; ++age)
        {
            const std::int32_t r = t.getTriggerAtSlot(lane, top - age);
            if (r != 0)
                visit(age, r);
        }
    }

    const QzTriggerEngine& engine;
    const QzHistoryRows* rows = nullptr;
    int lane = 0;
    std::uint32_t size = 0;
    std::uint32_t newest = 0;
    bool pinned = false;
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
        float* const o = out != nullptr ? out + done : nullptr;
        eventCount = 0;
        if (!analyseBlock(in + done, n))
        {
            if (o != nullptr)
                for (int j = 0; j < n; ++j)
                    o[j] = 0.0f;
        }
        else
        {
            finishBlock(in + done, o, n);
            int last = -1;
            while (blockEventSamples != 0)
            {
                const int j = __builtin_ctzll(blockEventSamples);
                blockEventSamples &= blockEventSamples - 1;
                last = j;
                if (queueEventsOf(j))
                    onNotes(done + static_cast<std::uint32_t>(j),
                            static_cast<const QzNoteEvent*>(events), eventCount);
            }
            // The queue is that of the block's last sample.
            if (last != n - 1)
                eventCount = 0;
        }
        done += static_cast<std::uint32_t>(n);
    }
}

template <typename Change> void QzTriggerEngine::changeDetector(int b, Change change)
{
    QzOnsetDetector d = detectors[b];
    const bool extended = (extendedBands >> b & 1) != 0;
    d.countdown = extended ? triggerBank.getCountdown(b) : bank.getCountdown(b);
    d.armed = extended ? triggerBank.isArmed(b) : bank.isArmed(b);
    change(d);
    detectors[b] = d;
    triggerBank.setDetectorState(b, d.countdown, d.armed);
    bank.setDetectorState(b, d.countdown, d.armed);
    bank.setDetectorLevels(b, d.triggerLevel, d.rearmLevel, d.minimumSamples);
    bandTriggers[b].setLevels(d.triggerLevel, d.rearmLevel, d.minimumSamples);
    triggerBank.setBand(b, bandTriggers[b]);
}
