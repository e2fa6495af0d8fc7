// The engine's construction, its sample rate and the audio side's run loop:
// the bands' chains over a run, the histories, the audio output, the note
// queue with its velocities, and the taking of pending parameter values at
// the start of each run (with the global values, which the run itself
// reads). The values themselves, stored and pending, are kept by
// QzParameterValues; their application to the band components is in
// QzTriggerEngineParameters.cpp; the display reads in
// QzTriggerEngineDisplay.cpp. applyPendingChanges() stays beside the run
// loop so that its test for pending values is compiled into it.
#include "QzTriggerEngine.h"

#include "QzHistoryRowsWriter.h"
#include "QzSampleCount.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace
{

const std::uint32_t cAllBands = (std::uint32_t(1) << cNumOfBands) - 1;

// Index of the lowest set bit of a non-zero mask.
inline int lowestBand(std::uint32_t mask)
{
    return __builtin_ctz(mask);
}

// The largest scan time, as the 32-bit float the table holds.
const float cMaximumScanSeconds = 0.08f;

} // namespace

QzTriggerEngine::QzTriggerEngine()
{
    for (int b = 0; b < cNumOfBands; ++b)
    {
        cutoffLowered[b].store(false, std::memory_order_relaxed);
        soundingNote[b] = parameterValues.getInfo(par_DrumXMIDINoteNumber + b).defaultValue;
        soundingChannel[b] = parameterValues.getInfo(par_DrumXMIDIChannel + b).defaultValue;
    }
    // The audio side starts with every default applied, so that a value set
    // to what it already is can be skipped.
    for (std::int32_t i = 0; i < par_NumOfParams; ++i)
        applyPending(i, true);
    for (int b = 0; b < cNumOfBands; ++b)
        loadBandCoefficients(b);
    updateCachedGains();
}

QzTriggerEngine::~QzTriggerEngine()
{
    delete histories.load(std::memory_order_relaxed);
    for (Histories* retired : retiredHistories)
        delete retired;
}

std::unique_ptr<QzTriggerEngine::Histories> QzTriggerEngine::makeHistories(float fs)
{
    const std::uint32_t historySize = qzTruncatedCount(1.0 * fs + 1.0);
    // Room for the longest scan window, the longest attack window and the
    // longest ring judgement, each rounded as the engine rounds them.
    const std::uint32_t delaySize =
        qzTruncatedCount(std::floor(static_cast<double>(cMaximumScanSeconds) * fs + 0.5) +
                         std::floor(static_cast<double>(cMaximumAttackSeconds) * fs + 0.5) +
                         std::floor(static_cast<double>(cMaximumRingSeconds) * fs + 0.5) + 1.0);
    std::unique_ptr<Histories> h(new (std::nothrow) Histories);
    if (h == nullptr)
        throw QzException("Out of memory");
    for (int r = 0; r < cHistoryRows; ++r)
    {
        // The rows are written at the same slot on every sample: each array
        // gets its own cache lines for it.
        h->rows[r].allocate(historySize, 2 * r);
        h->rows[r].clear();
    }
    h->outputDelay.resize(delaySize);
    h->outputDelay.setClearValue(0.0f);
    h->outputDelay.clear();
    h->input.resize(historySize);
    h->input.setClearValue(0.0f);
    h->input.clear();
    return h;
}

bool QzTriggerEngine::setSampleRate(float fs)
{
    if (!(fs >= cMinimumSampleRate && fs <= cMaximumSampleRate))
        return false;
    if (fs == getSampleRate())
        return true;

    applyPendingChanges();
    // Everything is allocated before anything changes: a failure leaves the
    // engine working at its old rate.
    std::unique_ptr<Histories> fresh;
    try
    {
        fresh = makeHistories(fs);
    }
    catch (const QzException&)
    {
        return false;
    }

    sampleRate.store(fs, std::memory_order_relaxed);
    for (int b = 0; b < cNumOfBands; ++b)
    {
        cutoffLowered[b].store(true, std::memory_order_relaxed);
        updateSections(b);
        followers[b].sampleRate = fs;
        followers[b].updateCoefficients();
        loadFollowerCoefficients(b);
        changeDetector(b, [fs](QzOnsetDetector& d) { d.setSampleRate(fs); });
        setExtensionsSampleRate(b, fs);
        updateRingNote(b);
        // The re-arm that would end a sounding note is gone with the old
        // histories.
        pendingNoteOff[b] = sounding[b];
    }
    scanLength = scanLengthFor(applied(par_VelocityScanTime), fs);
    updateAttackSettings();

    crosstalkIndex.forget(cAllBands);
    // Readers that took the old histories keep them until they are done.
    Histories* const old = histories.exchange(fresh.release(), std::memory_order_seq_cst);
    if (old != nullptr)
        retiredHistories.push_back(old);
    if (displayReaders.load(std::memory_order_seq_cst) == 0)
    {
        for (Histories* retired : retiredHistories)
            delete retired;
        retiredHistories.clear();
    }
    return true;
}

std::uint32_t QzTriggerEngine::getScanLength() const
{
    return scanLengthFor(parameterValues.getStored(par_VelocityScanTime), getSampleRate());
}

std::uint32_t QzTriggerEngine::getLatency() const
{
    const float fs = getSampleRate();
    // The longest judgement, rounded as QzRingNote rounds it.
    float ringSeconds = 0.0f;
    for (int b = 0; b < cNumOfBands; ++b)
    {
        const float t = parameterValues.getStored(par_RingXTime + b);
        if (t > ringSeconds)
            ringSeconds = t;
    }
    const std::uint32_t ring = qzTruncatedCount(
        std::floor(static_cast<double>(ringSeconds) * static_cast<double>(fs) + 0.5));
    return scanLengthFor(parameterValues.getStored(par_VelocityScanTime), fs) +
           windowSamplesFor(parameterValues.getStored(par_AttackWindow), fs) + ring;
}

bool QzTriggerEngine::affectsLatency(std::int32_t index)
{
    return index == par_VelocityScanTime || index == par_AttackWindow ||
           (index >= par_RingXTime && index < par_RingXTime + cNumOfBands);
}

std::uint32_t QzTriggerEngine::windowSamplesFor(float milliseconds, float fs)
{
    // Whole samples within the window: a window never reaches past its time.
    return qzTruncatedCount(static_cast<double>(milliseconds) * fs / 1000.0);
}

std::uint32_t QzTriggerEngine::scanLengthFor(float scanSeconds, float fs) const
{
    return qzTruncatedCount(std::floor(static_cast<double>(scanSeconds) * fs + 0.5));
}

bool QzTriggerEngine::processSample(float in, float* out)
{
    if (!analyseBlock(&in, 1))
    {
        eventCount = 0;
        if (out != nullptr)
            *out = 0.0f;
        return false;
    }
    finishBlock(&in, out, 1);
    eventCount = 0;
    return blockEventSamples != 0 && queueEventsOf(0);
}

bool QzTriggerEngine::analyseBlock(const float* in, int count)
{
    applyPendingChanges();
    // Without storage (no sample rate yet) the histories cannot be written.
    Histories* const h = histories.load(std::memory_order_relaxed);
    if (h == nullptr)
        return false;
    resetNonFiniteBands();
    float x[QzBandBank::cBlockSize];
    for (int j = 0; j < count; ++j)
    {
        // Input that is not a finite number, or that the gain takes beyond
        // the float range, is silence: it would stay in the filters forever.
        // v - v is 0 exactly for finite v (and NaN otherwise), which the
        // compiler can test for several samples at once.
        const float v = inputMuted ? 0.0f : in[j] * inputGain;
        x[j] = v - v == 0.0f ? v : 0.0f;
    }
    const std::uint32_t on = bank.bandsOn;
    blockBandsOn = on;
    blockLength = static_cast<std::uint32_t>(count);
    blockStart = clock;
    clock += blockLength;
    bank.process(x, count);
    if (attackWindow != 0 || velocityFromAttack)
        for (int j = 0; j < count; ++j)
            h->input.writeUnchecked(x[j]);

    constexpr std::size_t cStride = sizeof(QzBandBank::Outputs) / sizeof(float);
    static_assert(sizeof(float) == sizeof(std::int32_t), "one stride for both");
    QzBandBank::Outputs* const outputs = bank.outputs;
    // Bands with a detector extension on take their results from it.
    if ((extendedBands & on) != 0)
        triggerBank.process(outputs, count, extendedBands & on);

    // Row by row over the block into the histories. The notes follow each
    // band's detector results of a scan length earlier, read right after
    // each write: every history holds more than the largest scan length.
    std::uint32_t withResult[2] = {0, 0};
    if (count == 1)
    {
        // A single sample (processSample): no run set-up.
        std::uint64_t any = 0;
        for (int r = 0; r < cHistoryRows; ++r)
        {
            const int first = r * QzHistoryRows::cBands;
            const std::uint32_t rowOn = on >> first & 0xff;
            if (rowOn == 0)
                continue;
            blockResults[0][r] = h->rows[r].writeOne(
                &outputs[0].envelope[first], &outputs[0].detection[first], rowOn, scanLength);
            any |= blockResults[0][r];
        }
        withResult[0] = any != 0 ? 1 : 0;
    }
    else
    {
        // The histories with a band on, all in one pass over the run; rows
        // with no band on hold results of earlier blocks and are not read.
        QzHistoryRows* rows[cHistoryRows];
        const float* envelopeRows[cHistoryRows];
        const std::int32_t* resultRows[cHistoryRows];
        std::uint32_t rowsOn[cHistoryRows];
        int columns[cHistoryRows];
        int used = 0;
        for (int r = 0; r < cHistoryRows; ++r)
        {
            const int first = r * QzHistoryRows::cBands;
            const std::uint32_t rowOn = on >> first & 0xff;
            if (rowOn == 0)
                continue;
            rows[used] = &h->rows[r];
            envelopeRows[used] = &outputs[0].envelope[first];
            resultRows[used] = &outputs[0].detection[first];
            rowsOn[used] = rowOn;
            columns[used] = r;
            ++used;
        }
        static_assert(cHistoryRows == 3, "one to three histories to a run");
        const auto write = [&](auto n)
        {
            QzHistoryRows::writeRuns<decltype(n)::value>(
                rows, envelopeRows, resultRows, rowsOn, columns, cStride, blockLength, scanLength,
                &blockResults[0][0], cHistoryRows, withResult);
        };
        if (used == 3)
            write(std::integral_constant<int, 3>());
        else if (used == 2)
            write(std::integral_constant<int, 2>());
        else if (used == 1)
            write(std::integral_constant<int, 1>());
    }
    const QzBandTriggerBank::Marks& marks = triggerBank.getMarks();
    crosstalkIndex.record(outputs, count, on, extendedBands & on, marks.fires, marks.fireSample,
                          marks.fireBands, marks.maxima);
    // A note-off owed is queued on the run's first sample.
    blockEventSamples =
        (std::uint64_t{withResult[1]} << 32 | withResult[0]) | (anyNoteOffOwed() ? 1 : 0);
    if (!noteDelay.isEmpty())
        markDueSample(0);
    return true;
}

void QzTriggerEngine::finishBlock(const float* in, float* out, int count)
{
    const float* const mix = bank.mix;
    float s[QzBandBank::cBlockSize];
    if (outputMode == 1)
    {
        for (int j = 0; j < count; ++j)
            s[j] = in[j];
    }
    else if (outputMode == 2 && !outputMuted)
    {
        for (int j = 0; j < count; ++j)
            s[j] = mix[j] * outputGain;
    }
    else
    {
        for (int j = 0; j < count; ++j)
            s[j] = 0.0f;
    }
    // The output stays finite whatever came in or overflowed (v - v is 0
    // exactly for finite v).
    for (int j = 0; j < count; ++j)
        s[j] = s[j] - s[j] == 0.0f ? s[j] : 0.0f;

    QzRingBuffer<float>& outputDelay = histories.load(std::memory_order_relaxed)->outputDelay;
    const std::uint32_t delay = scanLength + attackWindow + ringWindow;
    if (count == 1)
    {
        outputDelay.writeUnchecked(s[0]);
        if (out != nullptr)
            *out = outputDelay.getUnchecked(delay);
        return;
    }
    float delayed[QzBandBank::cBlockSize];
    outputDelay.writeRunUnchecked(s, 1, static_cast<std::uint32_t>(count), delay, delayed);
    if (out != nullptr)
        std::memcpy(out, delayed, static_cast<std::size_t>(count) * sizeof(float));
}

bool QzTriggerEngine::queueEventsOf(int j)
{
    // The histories already hold the rest of the block: this sample's
    // newest entry is that many writes old.
    generateEvents(blockResults[j], blockBandsOn, blockLength - 1 - static_cast<std::uint32_t>(j));
    // A note-off still owed (none is, after a sample that queued them all)
    // would go out on the next sample.
    if (j + 1 < static_cast<int>(blockLength) && anyNoteOffOwed())
        blockEventSamples |= std::uint64_t(1) << (j + 1);
    if (!noteDelay.isEmpty())
        markDueSample(static_cast<std::uint32_t>(j) + 1);
    return eventCount > 0;
}

void QzTriggerEngine::generateEvents(const std::uint64_t* results, std::uint32_t withResult,
                                     std::uint32_t newestAge)
{
    if (attackWindow != 0 || ringWindow != 0 || !noteDelay.isEmpty())
    {
        generateDelayedEvents(results, withResult, newestAge,
                              blockStart + blockLength - 1 - newestAge);
        return;
    }
    eventCount = 0;
    QzCrosstalkCancel::Memo crosstalkMemo;
    for (int b = 0; b < cNumOfBands; ++b)
    {
        const std::int32_t r = resultOfBand(results, withResult, b, newestAge, crosstalkMemo);
        const bool midiOn = applied(par_MIDIXState + b) != 0.0f;
        // A sounding note ends before the band's next note-on, also when its
        // re-arm was never seen (a scan-time change can skip it), so that no
        // note starts again while it sounds.
        if (sounding[b] && (pendingNoteOff[b] || (midiOn && r != 0)))
        {
            pendingNoteOff[b] = false;
            sounding[b] = false;
            sent[b] = false;
            // A note judged when it was sent (held back while ring notes
            // were on) ends as it was sent.
            releaseNote(soundingJudged[b] ? sentNote[b]
                                          : static_cast<std::uint8_t>(soundingNote[b]),
                        static_cast<std::uint8_t>(soundingChannel[b]));
            soundingJudged[b] = false;
        }
        if (midiOn && r == 1)
        {
            const auto note = static_cast<std::uint8_t>(applied(par_DrumXMIDINoteNumber + b));
            const auto channel = static_cast<std::uint8_t>(applied(par_DrumXMIDIChannel + b));
            holdNote(note, channel, static_cast<std::uint8_t>(computeVelocity(b, newestAge)));
            soundingNote[b] = note;
            soundingChannel[b] = channel;
            sounding[b] = true;
            sent[b] = true;
            sentNote[b] = note;
            sentChannel[b] = channel;
        }
    }
}

// The stream sent to the host is paired per channel and note, also when
// several bands send the same note: holders counts the bands whose note-on
// of that note has not yet been matched by their note-off.

void QzTriggerEngine::holdNote(std::uint8_t note, std::uint8_t channel, std::uint8_t velocity)
{
    std::uint8_t& holders = noteHolders[(channel - 1) & 0x0f][note & 0x7f];
    if (holders > 0)
    {
        // Another band's hit of the same note in this very sample is the
        // same drum hit: one note-on, as loud as the loudest band heard it.
        for (std::int32_t i = 0; i < eventCount; ++i)
        {
            QzNoteEvent& queued = events[i];
            if (queued.isNoteOn != 0 && queued.note == note && queued.channel == channel)
            {
                if (velocity > queued.velocity)
                    queued.velocity = velocity;
                ++holders;
                return;
            }
        }
        // The drum is hit again while its note sounds: the note ends first,
        // in the same sample.
        QzNoteEvent& off = events[eventCount++];
        off.isNoteOn = 0;
        off.note = note;
        off.velocity = 127;
        off.channel = channel;
    }
    ++holders;
    QzNoteEvent& on = events[eventCount++];
    on.isNoteOn = 1;
    on.note = note;
    on.velocity = velocity;
    on.channel = channel;
}

void QzTriggerEngine::releaseNote(std::uint8_t note, std::uint8_t channel)
{
    std::uint8_t& holders = noteHolders[(channel - 1) & 0x0f][note & 0x7f];
    // The note sounds on while another band still holds it.
    if (holders > 1)
    {
        --holders;
        return;
    }
    holders = 0;
    QzNoteEvent& off = events[eventCount++];
    off.isNoteOn = 0;
    off.note = note;
    off.velocity = 127;
    off.channel = channel;
}

std::int32_t QzTriggerEngine::resultOfBand(const std::uint64_t* results, std::uint32_t withResult,
                                           int b, std::uint32_t newestAge,
                                           QzCrosstalkCancel::Memo& memo) const
{
    const std::int32_t r =
        (withResult >> b & 1) != 0
            ? QzHistoryRows::resultOf(results[b / QzHistoryRows::cBands], b % QzHistoryRows::cBands)
            : 0;
    // A hit that another band of its group explains sends nothing.
    if (r == 1 && (crosstalk.getGroupedBands() >> b & 1) != 0 && isCrosstalk(b, newestAge, memo))
        return 0;
    return r;
}

bool QzTriggerEngine::isCrosstalk(int b, std::uint32_t newestAge,
                                  QzCrosstalkCancel::Memo& memo) const
{
    const Histories* const h = histories.load(std::memory_order_relaxed);
    if (h == nullptr)
        return false;
    // The bands' columns of the rows, by age from each row's newest entry,
    // and the two searches, from the index where it holds the answer.
    struct Reader
    {
        const Histories& h;
        const QzCrosstalkIndex* index;
        const QzBandBank::Outputs* outputs;
        std::uint32_t size() const { return h.rows[0].getSize(); }
        float envelope(int band, std::uint32_t age) const
        {
            const QzHistoryRows& rows = h.rows[band / QzHistoryRows::cBands];
            return rows.getEnvelopeAtSlot(band % QzHistoryRows::cBands,
                                          rows.slotOf(age, rows.getPosition()));
        }
        std::int32_t trigger(int band, std::uint32_t age) const
        {
            const QzHistoryRows& rows = h.rows[band / QzHistoryRows::cBands];
            return rows.getTriggerAtSlot(band % QzHistoryRows::cBands,
                                         rows.slotOf(age, rows.getPosition()));
        }
        std::uint32_t earliestTrigger(int band, std::uint32_t youngest, std::uint32_t oldest) const
        {
            std::uint32_t age;
            if (index != nullptr && index->earliestTrigger(band, youngest, oldest, age))
                return age;
            return QzCrosstalkCancel::earliestTriggerOf(*this, band, youngest, oldest);
        }
        float peakSince(int band, std::uint32_t newestAge, std::uint32_t hitAge) const
        {
            float peak;
            if (index != nullptr && index->peakSince(band, newestAge, hitAge, outputs, peak))
                return peak;
            return QzCrosstalkCancel::peakOf(*this, band, newestAge, hitAge);
        }
    };
    const Reader reader{*h, crosstalkIndexed ? &crosstalkIndex : nullptr, bank.outputs};
    return crosstalk.isCrosstalk(b, reader, newestAge, scanLength, blockBandsOn, memo);
}

std::int32_t QzTriggerEngine::computeVelocity(int b)
{
    return computeVelocity(b, 0);
}

namespace
{

// The velocity computation of velocityFromHistories() on any histories:
// envelopeAt(age) and triggerAt(age) for ages below the sizes.
// The velocity computation of velocityFromHistories() on any histories of
// the given sizes: peakOf(length) gives the loudest envelope value of the
// `length` entries from newestAge on, newest first, up to and including
// the first whose trigger entry is -1.
template <typename PeakOf>
std::int32_t scanVelocity(std::uint32_t envelopeSize, std::uint32_t triggerSize, PeakOf peakOf,
                          std::uint32_t scanLength, bool measured, const QzCompander& compander,
                          float gainFactor, std::uint32_t newestAge)
{
    double v = 100.0;
    if (measured)
    {
        // The window ends within both histories.
        std::uint32_t length = scanLength;
        for (const std::uint32_t size : {envelopeSize, triggerSize})
        {
            const std::uint32_t available = newestAge < size ? size - newestAge : 0;
            if (length > available)
                length = available;
        }
        const float peak = peakOf(length);
        // A peak of 0 gives minus infinity, which the clamp below makes 1.
        v = (20.0 * std::log10(static_cast<double>(peak)) + 60.0) * 1.8f + 1.0;
    }

    // The clamps also catch a value that is not a number.
    v = compander.apply(v);
    if (!(v >= 1.0))
        v = 1.0;
    else if (v >= 127.0)
        v = 127.0;
    v = v * gainFactor;
    if (!(v >= 1.0))
        return 1;
    if (v >= 127.0)
        return 127;
    return static_cast<std::int32_t>(v);
}

} // namespace

std::int32_t QzTriggerEngine::computeVelocity(int b, std::uint32_t newestAge)
{
    if (velocityFromAttack && isValidBand(b) && applied(par_DrumXUseMIDIVelocity + b) != 0.0f)
        return computeVelocity(b, newestAge, attackLead(b, newestAge));
    const Histories* const h = histories.load(std::memory_order_relaxed);
    if (!isValidBand(b) || h == nullptr)
        return 0;
    const QzHistoryRows& rows = h->rows[b / QzHistoryRows::cBands];
    const int lane = b % QzHistoryRows::cBands;
    return scanVelocity(
        rows.getSize(), rows.getSize(),
        [&](std::uint32_t length) { return rows.peakOf(lane, newestAge, length); }, scanLength,
        applied(par_DrumXUseMIDIVelocity + b) != 0.0f, companders[b],
        applied(par_MIDIOutputGainFactor), newestAge);
}

std::int32_t QzTriggerEngine::computeVelocity(int b, std::uint32_t newestAge,
                                              std::uint32_t attackLead)
{
    if (!velocityFromAttack)
        return computeVelocity(b, newestAge);
    const Histories* const h = histories.load(std::memory_order_relaxed);
    if (!isValidBand(b) || h == nullptr)
        return 0;
    const QzHistoryRows& rows = h->rows[b / QzHistoryRows::cBands];
    const std::uint32_t attackAge = newestAge + scanLength + attackLead;
    const bool measured = applied(par_DrumXUseMIDIVelocity + b) != 0.0f;
    return scanVelocity(
        rows.getSize(), rows.getSize(),
        [&](std::uint32_t) { return bandAttackPeak(b, newestAge, attackAge); }, scanLength,
        measured, companders[b], applied(par_MIDIOutputGainFactor), newestAge);
}

std::int32_t QzTriggerEngine::velocityFromHistories(const QzRingBuffer<float>& envelopes,
                                                    const QzRingBuffer<std::int32_t>& triggers,
                                                    std::uint32_t scanLength, bool measured,
                                                    const QzCompander& compander, float gainFactor,
                                                    std::uint32_t newestAge)
{
    return scanVelocity(
        envelopes.getSize(), triggers.getSize(),
        [&](std::uint32_t length)
        {
            // Newest first; the sample of the last re-arm is still included.
            float peak = 0.0f;
            for (std::uint32_t i = 0; i < length; ++i)
            {
                const float e = envelopes.getUnchecked(newestAge + i);
                if (e > peak)
                    peak = e;
                if (triggers.getUnchecked(newestAge + i) == -1)
                    break;
            }
            return peak;
        },
        scanLength, measured, compander, gainFactor, newestAge);
}

bool QzTriggerEngine::releaseAllNotes()
{
    applyPendingChanges();
    if (attackWindow != 0 || ringWindow != 0 || !noteDelay.isEmpty())
    {
        releaseDelayedNotes();
        return eventCount > 0;
    }
    const std::uint64_t results[cHistoryRows] = {};
    for (int b = 0; b < cNumOfBands; ++b)
        pendingNoteOff[b] = sounding[b];
    generateEvents(results, cAllBands, 0);
    return eventCount > 0;
}

void QzTriggerEngine::reset()
{
    // The reset acts on the values as they are set now (a minimum time set
    // before it, for one, does not count from before the reset).
    applyPendingChanges();
    eventCount = 0;
    for (int b = 0; b < cNumOfBands; ++b)
        resetBandState(b);
    crosstalkIndex.forget(cAllBands);
    // Whole arrays rather than band by band.
    Histories* const h = histories.load(std::memory_order_relaxed);
    if (h != nullptr)
    {
        for (QzHistoryRows& rows : h->rows)
            rows.clear();
        h->outputDelay.clear();
        h->input.clear();
    }
}

void QzTriggerEngine::resetBand(int b)
{
    if (!isValidBand(b))
        return;
    resetBandState(b);
    Histories* const h = histories.load(std::memory_order_relaxed);
    if (h == nullptr)
        return;
    // With no other band of its row on, the whole row starts afresh, as
    // after reset(); otherwise the band's column alone is cleared.
    const int first = b / QzHistoryRows::cBands * QzHistoryRows::cBands;
    const std::uint32_t others = (bank.bandsOn & ~(std::uint32_t(1) << b)) >> first & 0xff;
    QzHistoryRows& rows = h->rows[b / QzHistoryRows::cBands];
    if (others == 0)
    {
        rows.clear();
        crosstalkIndex.forget(std::uint32_t(0xff) << first);
    }
    else
    {
        rows.clearBand(b % QzHistoryRows::cBands);
        crosstalkIndex.forget(std::uint32_t(1) << b);
    }
}

void QzTriggerEngine::resetBandState(int b)
{
    // The note of the band ends properly: the next sample queues its
    // note-off (a reset band has no detector result for a scan length).
    pendingNoteOff[b] = sounding[b];
    firstSections[b].clearState();
    secondSections[b].clearState();
    followers[b].envelope = 0.0f;
    detectors[b].reset();
    triggerBank.clearBand(b);
    bank.clearBand(b);
}

void QzTriggerEngine::resetNonFiniteBands()
{
    // A section state that is not finite reaches the envelope within the
    // sample (the follower turns infinity and NaN into NaN), so the
    // envelopes alone tell whether any band needs a look.
    if (bank.envelopesFinite())
        return;
    for (std::uint32_t rest = bank.bandsOn; rest != 0; rest &= rest - 1)
    {
        const int b = lowestBand(rest);
        if (!bank.isBandFinite(b))
            resetBand(b);
    }
}

void QzTriggerEngine::applyPendingChanges()
{
    if (!parameterValues.hasPending())
        return;
    parameterValues.takePending([this](std::int32_t index) { applyPending(index); });
}

void QzTriggerEngine::applyPending(std::int32_t index, bool always)
{
    const float value = parameterValues.getStored(index);
    const float oldValue = parameterValues.getApplied(index);
    // A value that did not change changes nothing, except a cutoff, whose
    // setting also ends the lowering of a rate change.
    const bool cutoff = index >= par_FilterXCutoff && index < par_FilterXCutoff + cNumOfBands;
    if (value == oldValue && !cutoff && !always)
        return;
    parameterValues.setApplied(index, value);
    const int band = cParameterTable.bandOf(index);
    if (band < 0)
        applyGlobalValue(index, value);
    else
        applyBandValue(index - band, band, oldValue, value);
}

void QzTriggerEngine::applyGlobalValue(std::int32_t index, float real)
{
    switch (index)
    {
    case par_AudioInputGain:
    case par_AudioOutputGain:
    case par_AudioOutputMode:
        updateCachedGains();
        break;
    case par_VelocityScanTime:
        scanLength = scanLengthFor(real, getSampleRate());
        break;
    case par_AttackWindow:
    case par_VelocityAttackTime:
        updateAttackSettings();
        break;
    default:
        // The velocity factor is read at the next note-on.
        break;
    }
}

bool QzTriggerEngine::anyNoteOffOwed() const
{
    // Word by word rather than flag by flag: this runs on every sample.
    constexpr std::size_t cWordSize = sizeof(std::uint64_t);
    static_assert(sizeof(pendingNoteOff) % cWordSize == 0, "whole words");
    std::uint64_t words[sizeof(pendingNoteOff) / cWordSize];
    std::memcpy(words, pendingNoteOff, sizeof(words));
    std::uint64_t any = 0;
    for (std::uint64_t w : words)
        any |= w;
    return any != 0;
}
