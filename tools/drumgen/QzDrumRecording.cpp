/*
 * Builds a four-bar drum groove from a seed and synthesises it as mono audio. The constructor
 * draws the hit list and fixes the length; render() then walks that list in time order and adds
 * each hit into one buffer, so overlapping hits sum. The list serves as the known truth for the
 * audio, since both come from the same sample positions and levels.
 */
#include "QzDrumRecording.h"

#include "QzDrumFilter.h"
#include "QzRandom.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double cPi = 3.14159265358979323846;
constexpr double cBeatSeconds = 0.5; // 120 BPM
constexpr double cLeadInSeconds = 0.5;
constexpr double cTailSeconds = 1.0;
constexpr int cBars = 4;
constexpr double cJitterSeconds = 0.003;

void renderKick(const QzDrumHit& hit, std::vector<float>& out)
{
    const double fs = QzDrumRecording::cSampleRate;
    const std::int64_t length = static_cast<std::int64_t>(0.35 * fs);
    double phase = 0.0;
    // The second condition cuts a hit off at the end of the buffer.
    for (std::int64_t n = 0; n < length && hit.sample + n < static_cast<std::int64_t>(out.size());
         ++n)
    {
        const double t = n / fs;
        // The pitch falls from 68 Hz towards 48 Hz with a time constant of 20 ms.
        const double frequency = 48.0 + 20.0 * std::exp(-t / 0.02);
        const double amplitude = 0.5 * hit.level * std::exp(-t / 0.07) * qzDrumRamp(t, 0.003);
        out[static_cast<std::size_t>(hit.sample + n)] +=
            static_cast<float>(amplitude * std::sin(phase));
        // The phase is summed step by step because the frequency changes; sin(2 * pi * f * t) with
        // a moving f would give a different pitch.
        phase += 2.0 * cPi * frequency / fs;
    }
}

void renderSnare(const QzDrumHit& hit, QzRandom& random, std::vector<float>& out)
{
    const double fs = QzDrumRecording::cSampleRate;
    const std::int64_t length = static_cast<std::int64_t>(0.25 * fs);
    // Two equal sections in series double the slope at each edge, which keeps the noise out of the
    // kick's and the hi-hat's bands. The filters are made anew for each hit, so no ringing carries
    // over.
    QzDrumFilter shape[4] = {QzDrumFilter::make(QzDrumFilter::HighPass, 1500.0, 0.707),
                             QzDrumFilter::make(QzDrumFilter::HighPass, 1500.0, 0.707),
                             QzDrumFilter::make(QzDrumFilter::LowPass, 4000.0, 0.707),
                             QzDrumFilter::make(QzDrumFilter::LowPass, 4000.0, 0.707)};
    for (std::int64_t n = 0; n < length && hit.sample + n < static_cast<std::int64_t>(out.size());
         ++n)
    {
        const double t = n / fs;
        double noise = random.uniform(-1.0, 1.0);
        for (QzDrumFilter& s : shape)
            noise = s.process(noise);
        const double tone = std::sin(2.0 * cPi * 200.0 * t) * std::exp(-t / 0.06);
        const double body = 0.35 * tone + 0.25 * noise * std::exp(-t / 0.05);
        out[static_cast<std::size_t>(hit.sample + n)] +=
            static_cast<float>(hit.level * body * qzDrumRamp(t, 0.001));
    }
}

void renderHiHat(const QzDrumHit& hit, QzRandom& random, std::vector<float>& out)
{
    const double fs = QzDrumRecording::cSampleRate;
    const std::int64_t length = static_cast<std::int64_t>(0.12 * fs);
    // Two high-pass sections in series keep the noise clear of the snare's band below.
    QzDrumFilter shape[2] = {QzDrumFilter::make(QzDrumFilter::HighPass, 8000.0, 0.707),
                             QzDrumFilter::make(QzDrumFilter::HighPass, 8000.0, 0.707)};
    for (std::int64_t n = 0; n < length && hit.sample + n < static_cast<std::int64_t>(out.size());
         ++n)
    {
        const double t = n / fs;
        double noise = random.uniform(-1.0, 1.0);
        for (QzDrumFilter& s : shape)
            noise = s.process(noise);
        out[static_cast<std::size_t>(hit.sample + n)] += static_cast<float>(
            0.3 * hit.level * noise * std::exp(-t / 0.025) * qzDrumRamp(t, 0.0005));
    }
}

} // namespace

QzDrumRecording::QzDrumRecording(std::uint64_t seed) : seed(seed)
{
    QzRandom random(seed);
    const double fs = cSampleRate;
    auto at = [&](int bar, int eighth)
    {
        // Bar 1, eighth 2 gives 0.5 + (4 + 1) * 0.5 = 3.0 s, which is sample 132300 before the
        // jitter of up to 3 ms either way.
        const double seconds = cLeadInSeconds + (bar * 4 + eighth * 0.5) * cBeatSeconds +
                               random.uniform(-cJitterSeconds, cJitterSeconds);
        return static_cast<std::int64_t>(std::floor(seconds * fs + 0.5));
    };
    for (int bar = 0; bar < cBars; ++bar)
        for (int eighth = 0; eighth < 8; ++eighth)
        {
            const bool onBeat = eighth % 2 == 0;
            // The braces fix the order of the draws: first the jitter inside at(), then the level.
            // Adding or moving a draw changes all later hits for the same seed.
            hits.push_back({QzDrumHit::HiHat, at(bar, eighth),
                            onBeat ? random.uniform(0.75, 1.0) : random.uniform(0.45, 0.7)});
            // The kick plays on beats 1 and 3, and in every second bar also on beat 4.
            if (eighth == 0 || eighth == 4 || (eighth == 6 && bar % 2 == 1))
                hits.push_back({QzDrumHit::Kick, at(bar, eighth), random.uniform(0.6, 1.0)});
            if (eighth == 2 || eighth == 6)
                hits.push_back({QzDrumHit::Snare, at(bar, eighth), random.uniform(0.55, 1.0)});
        }
    // Jitter and the grouping by eighth leave the list out of order. The stable sort keeps hits on
    // the same sample in the order they were added, and render() draws its noise in that order.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const QzDrumHit& a, const QzDrumHit& b) { return a.sample < b.sample; });
    // 0.5 + 4 * 4 * 0.5 + 1.0 = 9.5 s, or 418950 frames.
    lengthFrames = static_cast<std::int64_t>(
        std::floor((cLeadInSeconds + cBars * 4 * cBeatSeconds + cTailSeconds) * fs + 0.5));
}

std::vector<float> QzDrumRecording::render() const
{
    std::vector<float> out(static_cast<std::size_t>(lengthFrames), 0.0f);
    // The noise has its own stream, so the hit list does not depend on it.
    QzRandom noise(seed ^ 0x6E6F697365ull);
    for (const QzDrumHit& hit : hits)
    {
        switch (hit.instrument)
        {
        case QzDrumHit::Kick:
            renderKick(hit, out);
            break;
        case QzDrumHit::Snare:
            renderSnare(hit, noise, out);
            break;
        case QzDrumHit::HiHat:
            renderHiHat(hit, noise, out);
            break;
        }
    }
    return out;
}

// The numbers are those of the General MIDI drum map.
int QzDrumRecording::noteFor(QzDrumHit::Instrument instrument)
{
    switch (instrument)
    {
    case QzDrumHit::Kick:
        return 36;
    case QzDrumHit::Snare:
        return 38;
    case QzDrumHit::HiHat:
        return 42;
    }
    return 0;
}

const char* QzDrumRecording::nameOf(QzDrumHit::Instrument instrument)
{
    switch (instrument)
    {
    case QzDrumHit::Kick:
        return "kick";
    case QzDrumHit::Snare:
        return "snare";
    case QzDrumHit::HiHat:
        return "hihat";
    }
    return "";
}
