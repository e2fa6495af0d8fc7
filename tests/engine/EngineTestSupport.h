// Helpers for the engine tests: generated drum signals, an engine set up the
// way the plug-in sets it up, and a reference band chain assembled from the
// components, against which the engine's notes and audio are checked.
#pragma once

#include "QzBiquad.h"
#include "QzDecibels.h"
#include "QzEnvelopeFollower.h"
#include "QzOnsetDetector.h"
#include "QzTriggerEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

namespace engine_test
{

struct Hit
{
    double seconds;
    float amplitude;
    double frequencyHz;
    double decaySeconds;
};

// Sum of exponentially decaying sine bursts, one per hit.
inline std::vector<float> drumSignal(float fs, const std::vector<Hit>& hits, double seconds)
{
    std::vector<float> x(static_cast<std::size_t>(seconds * fs), 0.0f);
    for (const Hit& hit : hits)
    {
        const std::size_t start = static_cast<std::size_t>(hit.seconds * fs);
        for (std::size_t n = start; n < x.size(); ++n)
        {
            const double t = (n - start) / static_cast<double>(fs);
            x[n] += static_cast<float>(hit.amplitude *
                                       std::sin(6.283185307179586 * hit.frequencyHz * t) *
                                       std::exp(-t / hit.decaySeconds));
        }
    }
    return x;
}

struct Note
{
    long sample;
    QzNoteEvent event;
};

inline bool operator==(const Note& a, const Note& b)
{
    return a.sample == b.sample && a.event.isNoteOn == b.event.isNoteOn &&
           a.event.note == b.event.note && a.event.velocity == b.event.velocity &&
           a.event.channel == b.event.channel;
}

inline std::ostream& operator<<(std::ostream& os, const Note& n)
{
    return os << "{" << n.sample << (n.event.isNoteOn ? " on " : " off ") << int(n.event.note)
              << " v" << int(n.event.velocity) << " ch" << int(n.event.channel) << "}";
}

// An engine at a sample rate with every parameter applied once at its
// default, as the plug-in does on start-up (with the real defaults, so that
// no rounding of a normalised value enters the expectations).
class EngineFixture
{
public:
    explicit EngineFixture(float fs = 44100.0f)
    {
        changed.reserve(1);
        engine.setSampleRate(fs);
        for (std::int32_t i = 0; i < par_NumOfParams; ++i)
            setReal(i, engine.getParameterInfo(i).defaultValue);
        // The host's resume then resets the engine. Without it the detectors
        // would still count down the minimum time raised from their own
        // construction value.
        engine.reset();
    }

    // Sets a value and applies it to the audio side at once, as the next
    // run of samples would.
    void set(std::int32_t index, float normalised)
    {
        engine.setParameter(index, normalised, changed);
        engine.applyPendingChanges();
    }
    void setReal(std::int32_t index, float real)
    {
        engine.applyValue(index, real, changed);
        engine.applyPendingChanges();
    }

    // Processes `input` from sample `first` on; collects the queued notes
    // stamped with their sample index and, if asked, the output samples.
    std::vector<Note> run(const std::vector<float>& input, std::vector<float>* output = nullptr,
                          long first = 0)
    {
        std::vector<Note> notes;
        for (std::size_t n = 0; n < input.size(); ++n)
        {
            float y = -1.0f;
            if (engine.processSample(input[n], &y))
                collect(notes, first + static_cast<long>(n));
            if (output != nullptr)
                output->push_back(y);
        }
        return notes;
    }

    // Processes input[done..end - 1] through processBlock() in runs whose
    // lengths go round lengths[0..lengthCount - 1] from lengths[next] on;
    // appends the notes stamped with their sample index. done and next are
    // left where the next call goes on.
    void runBlocks(const std::vector<float>& input, long& done, long end,
                   const std::uint32_t* lengths, int lengthCount, int& next,
                   std::vector<Note>& notes)
    {
        while (done < end)
        {
            const long length = std::min<long>(lengths[next++ % lengthCount], end - done);
            const long start = done;
            engine.processBlock(input.data() + start, nullptr, static_cast<std::uint32_t>(length),
                                [&](std::uint32_t j, const QzNoteEvent* events, std::int32_t count)
                                {
                                    for (std::int32_t e = 0; e < count; ++e)
                                        notes.push_back({start + static_cast<long>(j), events[e]});
                                });
            done += length;
        }
    }

    void collect(std::vector<Note>& notes, long sample) const
    {
        std::int32_t count = 0;
        const QzNoteEvent* events = engine.getNoteEvents(count);
        for (std::int32_t k = 0; k < count; ++k)
            notes.push_back({sample, events[k]});
    }

    QzTriggerEngine engine;
    std::vector<std::int32_t> changed;
};

// One band's chain built from the engine's current real values: two
// sections with half the filter gain each, follower, detector.
class ReferenceBand
{
public:
    ReferenceBand(const QzTriggerEngine& engine, int b)
    {
        const float fs = engine.getSampleRate();
        for (QzBiquad* s : {&first, &second})
        {
            s->sampleRate = fs;
            s->type = static_cast<std::int32_t>(engine.getValue(par_FilterXType + b));
            s->frequency = engine.getValue(par_FilterXCutoff + b);
            s->q = engine.getValue(par_FilterXQ + b);
            s->gain = engine.getValue(par_FilterXGain + b) * 0.5f;
            s->computeCoefficients();
        }
        follower.sampleRate = fs;
        follower.attackSeconds = engine.getValue(par_EnvFollowerXAttack + b);
        follower.releaseSeconds = engine.getValue(par_EnvFollowerXRelease + b);
        follower.updateCoefficients();
        detector.setSampleRate(fs);
        detector.setThreshold(engine.getValue(par_TriggerXThreshold + b));
        detector.setHysteresis(engine.getValue(par_TriggerXHysteresis + b));
        detector.setMinimumTime(engine.getValue(par_TriggerXMinimumIOT + b));
        detector.reset();
    }

    // Runs the whole input (already scaled by the input gain).
    void run(const std::vector<float>& x)
    {
        for (float v : x)
        {
            const float y = second.process(first.process(v));
            filtered.push_back(y);
            envelope.push_back(follower.process(y));
            results.push_back(detector.process(envelope.back()));
        }
    }

    QzBiquad first, second;
    QzEnvelopeFollower follower;
    QzOnsetDetector detector;
    std::vector<float> filtered;
    std::vector<float> envelope;
    std::vector<std::int32_t> results;
};

struct VelocitySettings
{
    bool measured = false;
    float companderThreshold = 0.0f;
    float companderRatio = 1.0f;
    float companderGain = 0.0f;
    float factor = 1.0f;
};

// Velocity of a note emitted at sample `m` from the reference chain's
// envelope and results, computed the long way.
inline std::int32_t referenceVelocity(const ReferenceBand& band, long m, std::uint32_t scanLength,
                                      const VelocitySettings& s)
{
    double v = 100.0;
    if (s.measured)
    {
        float peak = 0.0f;
        for (long k = m; k > m - static_cast<long>(scanLength) && k >= 0; --k)
        {
            peak = std::max(peak, band.envelope[k]);
            if (band.results[k] == -1)
                break;
        }
        v = (20.0 * std::log10(static_cast<double>(peak)) + 60.0) * 1.8f + 1.0;
    }
    const float inverseRatio = 1.0f / s.companderRatio;
    v = v > s.companderThreshold
            ? (v - s.companderThreshold) * inverseRatio + s.companderGain + s.companderThreshold
            : v + s.companderGain;
    v = std::min(std::max(v, 1.0), 127.0) * s.factor;
    return v < 0.0 ? 0 : v >= 127.0 ? 127 : static_cast<std::int32_t>(v);
}

// The notes a band with MIDI on must produce from the reference results,
// each one scan length after its detector result.
inline std::vector<Note> referenceNotes(const ReferenceBand& band, std::uint32_t scanLength,
                                        std::uint8_t note, std::uint8_t channel,
                                        const VelocitySettings& velocity)
{
    std::vector<Note> notes;
    bool sounding = false;
    for (std::size_t n = 0; n + scanLength < band.results.size(); ++n)
    {
        const long m = static_cast<long>(n + scanLength);
        if (band.results[n] == 1)
        {
            const std::uint8_t v =
                static_cast<std::uint8_t>(referenceVelocity(band, m, scanLength, velocity));
            notes.push_back({m, {1, note, v, channel}});
            sounding = true;
        }
        else if (band.results[n] == -1 && sounding)
        {
            notes.push_back({m, {0, note, 127, channel}});
            sounding = false;
        }
    }
    return notes;
}

} // namespace engine_test
