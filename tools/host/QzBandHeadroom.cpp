/*
 * Runs a recording's mono mix through a private engine and keeps the highest envelope value of
 * each measured band. The constructor loads the settings, switches the other bands off and stores
 * the trigger levels; add then raises the peaks call by call, and peakOverThresholdDb divides one
 * by the other, so it can be asked at any point between calls.
 */
#include "QzBandHeadroom.h"

#include "QzTriggerEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Samples per engine run: its own run length, so that the envelope history
// holds every sample of a run when it is read.
constexpr long cRun = QzBandBank::cBlockSize;
} // namespace

QzBandHeadroom::QzBandHeadroom(const std::vector<float>& values, float sampleRateHz,
                               const std::vector<int>& measured)
    : engine(std::make_unique<QzTriggerEngine>()), bands(measured), peaks(cNumOfBands, 0.0f),
      thresholds(cNumOfBands, 0.0f), mono(static_cast<std::size_t>(cRun))
{
    engine->setSampleRate(sampleRateHz);
    // A list longer than the engine's parameters is cut off; a shorter one leaves the remaining
    // parameters as the engine had them.
    const std::size_t count = std::min<std::size_t>(values.size(), par_NumOfParams);
    for (std::size_t i = 0; i < count; ++i)
        engine->setParameter(static_cast<std::int32_t>(i), values[i]);
    // This has to follow the loop above, which would otherwise switch these bands on again from
    // the copied values.
    for (int b = 0; b < cNumOfBands; ++b)
        if (std::find(bands.begin(), bands.end(), b) == bands.end())
            engine->setParameter(par_BandXState + b, 0.0f);
    engine->applyPendingChanges();
    engine->reset();
    for (int b : bands)
        thresholds[static_cast<std::size_t>(b)] = engine->getOnsetDetector(b).triggerLevel;
}

QzBandHeadroom::~QzBandHeadroom() = default;

void QzBandHeadroom::add(const float* left, const float* right, long frames)
{
    for (long first = 0; first < frames; first += cRun)
    {
        const long count = std::min(cRun, frames - first);
        for (long j = 0; j < count; ++j)
            mono[static_cast<std::size_t>(j)] = (left[first + j] + right[first + j]) * 0.5f;
        engine->processBlock(mono.data(), nullptr, static_cast<std::uint32_t>(count),
                             [](std::uint32_t, const QzNoteEvent*, std::int32_t) {});
        for (int b : bands)
        {
            const QzHistoryColumn<float> envelope = engine->getEnvelopeHistory(b);
            // Looks back over no more samples than this run added; a short last run would
            // otherwise go over samples the run before has already covered.
            const std::uint32_t ages =
                std::min<std::uint32_t>(static_cast<std::uint32_t>(count), envelope.getSize());
            float& peak = peaks[static_cast<std::size_t>(b)];
            for (std::uint32_t age = 0; age < ages; ++age)
                peak = std::max(peak, envelope.get(age));
        }
    }
}

double QzBandHeadroom::peakOverThresholdDb(int band) const
{
    if (band < 0 || band >= cNumOfBands)
        return -std::numeric_limits<double>::infinity();
    const float peak = peaks[static_cast<std::size_t>(band)];
    const float threshold = thresholds[static_cast<std::size_t>(band)];
    // Keeps zero out of the division and the logarithm, and NaN too, since the comparisons are
    // negated. A band that was not measured still has threshold 0 and ends here. Otherwise a peak
    // of 0.25 over a threshold of 0.5 gives about -6 dB.
    if (!(peak > 0.0f) || !(threshold > 0.0f))
        return -std::numeric_limits<double>::infinity();
    return 20.0 * std::log10(static_cast<double>(peak) / threshold);
}

double QzBandHeadroom::thresholdDb(int band) const
{
    if (band < 0 || band >= cNumOfBands)
        return 0.0;
    return engine->getOnsetDetector(band).threshold;
}
