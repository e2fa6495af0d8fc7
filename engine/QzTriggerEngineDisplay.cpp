// The display reads: band settings derived from the stored values, the
// audio side's components for tests and tools, and the histories pinned
// for QzHistoryView.
#include "QzTriggerEngine.h"

// Gives displays, tests and tools their view of a band. The read functions rebuild a filter,
// detector or decaying level from the stored parameter values, which can be ahead of what the
// audio side has applied. The get functions return copies of the engine's own components, with the
// running state fetched from the bank that holds it. Histories are reached through a row and a
// lane, and QzHistoryView keeps them pinned from its constructor to its destructor.
void QzTriggerEngine::readFilter(int b, QzBiquad& section) const
{
    if (!isValidBand(b))
    {
        // Only the settings are copied, so the caller's section keeps its filter state.
        const QzBiquad idle;
        section.sampleRate = idle.sampleRate;
        section.type = idle.type;
        section.frequency = idle.frequency;
        section.q = idle.q;
        section.gain = idle.gain;
    }
    else
    {
        const auto value = [this, b](int kind) { return parameterValues.getStored(kind + b); };
        // This applies the engine's own rules: a stored gain of 12 dB gives this section 6 dB, as
        // the cascade has two, and a cutoff flagged as lowered stops at half the sample rate.
        sectionSettings(b, section, getSampleRate(),
                        static_cast<std::int32_t>(value(par_FilterXType)), value(par_FilterXCutoff),
                        value(par_FilterXQ), value(par_FilterXGain));
    }
    section.computeCoefficients();
}

void QzTriggerEngine::readDetector(int b, QzOnsetDetector& detector) const
{
    if (!isValidBand(b))
    {
        detector = QzOnsetDetector();
        return;
    }
    const float fs = getSampleRate();
    // Without a positive engine rate, the detector keeps the rate it came with.
    if (fs > 0.0f)
        detector.setSampleRate(fs);
    detector.setThreshold(parameterValues.getStored(par_TriggerXThreshold + b));
    detector.setHysteresis(parameterValues.getStored(par_TriggerXHysteresis + b));
    detector.setMinimumTime(parameterValues.getStored(par_TriggerXMinimumIOT + b));
}

void QzTriggerEngine::readDecayingLevel(int b, QzDecayingLevel& level) const
{
    if (!isValidBand(b))
    {
        level = QzDecayingLevel();
        return;
    }
    const float fs = getSampleRate();
    if (fs > 0.0f)
        level.sampleRate = fs;
    level.decayDecibelsPerSecond = parameterValues.getStored(par_RetriggerXFall + b);
    level.dropDecibels = parameterValues.getStored(par_RetriggerXDrop + b);
    level.updateCoefficients();
    // The caller gets a level at its start state, whatever it had followed before.
    level.reset();
}

QzBiquad QzTriggerEngine::getBandFilter(int b) const
{
    if (!isValidBand(b))
        return QzBiquad();
    // The bank runs the filter, so the copy has the coefficients but needs its delay values from
    // stage 0, the first section.
    QzBiquad section = firstSections[b];
    const QzBandBank::SectionState s = bank.getSectionState(0, b);
    section.x1 = s.x1;
    section.x2 = s.x2;
    section.y1 = s.y1;
    section.y2 = s.y2;
    return section;
}

QzOnsetDetector QzTriggerEngine::getOnsetDetector(int b) const
{
    if (!isValidBand(b))
        return QzOnsetDetector();
    QzOnsetDetector detector = detectors[b];
    // A band with an extension or in a crosstalk group is decided by the
    // trigger bank, which then holds its state.
    const bool extended = (extendedBands >> b & 1) != 0;
    // Reading the other bank would give a stale state, since updateExtendedTrigger() hands it over
    // only when a band switches.
    detector.countdown = extended ? triggerBank.getCountdown(b) : bank.getCountdown(b);
    detector.armed = extended ? triggerBank.isArmed(b) : bank.isArmed(b);
    return detector;
}

QzHistoryColumn<float> QzTriggerEngine::getEnvelopeHistory(int b) const
{
    const Histories* const h = histories.load(std::memory_order_relaxed);
    if (!isValidBand(b) || h == nullptr)
        return {};
    return {&h->rows[b / QzHistoryRows::cBands], b % QzHistoryRows::cBands};
}

QzHistoryColumn<std::int32_t> QzTriggerEngine::getTriggerHistory(int b) const
{
    const Histories* const h = histories.load(std::memory_order_relaxed);
    if (!isValidBand(b) || h == nullptr)
        return {};
    return {&h->rows[b / QzHistoryRows::cBands], b % QzHistoryRows::cBands};
}

const QzTriggerEngine::Histories* QzTriggerEngine::pinHistories() const
{
    // Counted before the pointer is taken: a sample-rate change that swaps
    // the histories afterwards sees the reader and keeps the old ones.
    displayReaders.fetch_add(1, std::memory_order_seq_cst);
    // The reader is counted even when this returns null, so each call needs its unpinHistories().
    return histories.load(std::memory_order_seq_cst);
}

void QzTriggerEngine::unpinHistories() const
{
    displayReaders.fetch_sub(1, std::memory_order_seq_cst);
}

QzHistoryView::QzHistoryView(const QzTriggerEngine& engine, int band) : engine(engine)
{
    if (!QzTriggerEngine::isValidBand(band))
        return;
    // Set before the null check, so that the destructor also undoes a pin that found no histories.
    pinned = true;
    const QzTriggerEngine::Histories* const h = engine.pinHistories();
    if (h == nullptr)
        return;
    // With four lanes to a row, for example, band 6 would be lane 2 of rows[1].
    rows = &h->rows[band / QzHistoryRows::cBands];
    lane = band % QzHistoryRows::cBands;
    size = rows->getSize();
    newest = rows->getPosition();
    // A position outside the rows leaves the view empty.
    if (newest >= size)
        size = 0;
}

QzHistoryView::~QzHistoryView()
{
    if (pinned)
        engine.unpinHistories();
}
