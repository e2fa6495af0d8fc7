// A synthetic drum recording with known hits goes through the built library
// exactly as a host plays it; every note the plug-in sends must be the note
// that a step-by-step model of each band predicts, at the same sample, with
// the same velocity.
#include "QzPluginModule.h"
#include "ReferenceBand.h"
#include "VstTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

// Also the rate of the synthetic recording, so sample positions need no conversion between signal,
// plug-in and models.
constexpr float cRate = 44100.0f;
// Parameters lie in groups of 24, one value per band: index = group * 24 + band, so the cutoff
// (group 1) of band 2 is 26.
constexpr int cBands = 24;

// Recording is on only while this is set; with null the callback answers 0 to events and drops
// them.
std::vector<VstMidiEvent>* gEvents = nullptr;
// Must be set before each processReplacing call, since the callback adds it to event times that
// count from the start of the block.
long gBlockStart = 0;

VstIntPtr VSTCALLBACK host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    if (opcode == audioMasterVersion)
        return 2400;
    if (opcode == audioMasterProcessEvents && gEvents != nullptr)
    {
        const VstEvents* block = static_cast<const VstEvents*>(ptr);
        for (VstInt32 i = 0; i < block->numEvents; ++i)
        {
            VstMidiEvent e = *reinterpret_cast<const VstMidiEvent*>(block->events[i]);
            e.deltaFrames += static_cast<VstInt32>(gBlockStart);
            gEvents->push_back(e);
        }
        return 1;
    }
    return 0;
}

// The real value a normalised value stands for, as hosts' values are mapped.
enum Mapping
{
    Linear,
    Logarithmic,
    Integer
};

// Maps both ways between real values and the 0..1 scale. A logarithmic range needs a minimum above
// zero.
struct Range
{
    float minimum, maximum;
    Mapping mapping;

    float normalised(double real) const
    {
        // Equal ratios take equal distances: on 40..20000 the middle, 0.5, is about 894, the
        // geometric mean.
        if (mapping == Logarithmic)
            return static_cast<float>(std::log(real / minimum) /
                                      std::log(static_cast<double>(maximum) / minimum));
        return static_cast<float>((real - minimum) / (static_cast<double>(maximum) - minimum));
    }
    float real(float n) const
    {
        if (mapping == Logarithmic)
            return static_cast<float>(
                minimum * std::pow(static_cast<double>(maximum) / minimum, static_cast<double>(n)));
        // Integer ranges round to the nearest step, which absorbs the float error of the trip
        // through 0..1: channel 10 of 1..16 is 9 / 15 = 0.6, and 1 + 0.6 * 15 gives 10 again.
        double v = minimum + n * (static_cast<double>(maximum) - minimum);
        return static_cast<float>(mapping == Integer ? std::floor(v + 0.5) : v);
    }
};

// Deterministic noise in -1..1.
struct Noise
{
    std::uint32_t state = 12345;
    float next()
    {
        // Unsigned overflow wraps modulo 2^32, so the sequence is the same on every platform.
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly; dividing by 2^23 gives 0 up to just under 2, so
        // the result can be -1 but never quite 1.
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
};

struct Hit
{
    long sample;
    int instrument; // 0 kick, 1 snare, 2 hi-hat
    float level;
};

// Hits are added into the signal, so drums struck together overlap. All hits share one noise
// generator, which makes the result depend on their order in the list.
std::vector<float> drumRecording(const std::vector<Hit>& hits, long length)
{
    std::vector<float> signal(length, 0.0f);
    Noise noise;
    for (const Hit& hit : hits)
    {
        double hp = 0.0, previous = 0.0;
        // 8000 samples are about 0.18 s, less than the 11025 between beats, so a hit has ended
        // before the next beat begins. The second condition cuts off a hit at the end of the
        // recording.
        for (long i = 0; i < 8000 && hit.sample + i < length; ++i)
        {
            const double t = i / static_cast<double>(cRate);
            double s = 0.0;
            // The sine's argument is the integral of a falling pitch, 45 + 20 * exp(-30 t) Hz: it
            // starts at 65 Hz and settles at 45 Hz without a jump in phase.
            if (hit.instrument == 0)
                s = std::sin(2.0 * M_PI * (45.0 * t + 20.0 * (1.0 - std::exp(-t * 30.0)) / 30.0)) *
                    std::exp(-t * 12.0);
            else if (hit.instrument == 1)
                s = (0.6 * std::sin(2.0 * M_PI * 220.0 * t) + 0.5 * noise.next()) *
                    std::exp(-t * 25.0);
            else
            {
                const double white = noise.next();
                hp = 0.5 * (hp + white - previous); // crude high pass
                previous = white;
                s = hp * std::exp(-t * 60.0);
            }
            signal[hit.sample + i] += static_cast<float>(hit.level * s);
        }
    }
    return signal;
}

TEST(EndToEnd, NotesMatchAStepByStepModelOfEveryBand)
{
    QzPluginModule module;
    std::string error;
    ASSERT_TRUE(module.open(QZ_PLUGIN_PATH, error)) << error;
    const QzPluginEntry entry = module.findEntry("main");
    ASSERT_NE(entry, nullptr);
    AEffect* effect = entry(host);
    ASSERT_NE(effect, nullptr);
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, cRate);
    effect->dispatcher(effect, effSetBlockSize, 0, 256, nullptr, 0.0f);

    // These limits and mappings have to agree with the plug-in's own; otherwise the models run
    // with other settings than the bands they predict.
    const Range type{0, 3, Integer}, cutoff{40, 20000, Logarithmic}, q{0.05f, 20, Logarithmic},
        time{0.0005f, 0.1f, Logarithmic}, threshold{-48, 0, Linear}, hysteresis{0, 24, Linear},
        iot{0.005f, 1, Logarithmic}, note{0, 127, Integer}, channel{1, 16, Integer};
    struct Wanted
    {
        int type;
        double cutoff, q, attack, release, threshold, hysteresis, iot;
        int note, channel;
    };
    // Each band has its own note number, which the last check uses to tell the drums apart.
    const Wanted wanted[3] = {
        {0, 120.0, 0.7, 0.002, 0.02, -14.0, 6.0, 0.05, 36, 10},
        {2, 250.0, 1.5, 0.001, 0.015, -10.0, 9.0, 0.05, 38, 10},
        {1, 6000.0, 0.7, 0.0005, 0.01, -30.0, 6.0, 0.03, 42, 11},
    };

    auto set = [&](int index, float n) { effect->setParameter(effect, index, n); };
    std::vector<ReferenceBand> models;
    for (int b = 0; b < 3; ++b)
    {
        const Wanted& w = wanted[b];
        ReferenceBandSettings s{};
        const float nType = type.normalised(w.type), nCutoff = cutoff.normalised(w.cutoff),
                    nQ = q.normalised(w.q), nAttack = time.normalised(w.attack),
                    nRelease = time.normalised(w.release),
                    nThreshold = threshold.normalised(w.threshold),
                    nHysteresis = hysteresis.normalised(w.hysteresis), nIot = iot.normalised(w.iot),
                    nNote = note.normalised(w.note), nChannel = channel.normalised(w.channel);
        set(0 * cBands + b, nType);
        set(1 * cBands + b, nCutoff);
        set(2 * cBands + b, nQ);
        set(4 * cBands + b, nAttack);
        set(5 * cBands + b, nRelease);
        set(6 * cBands + b, nThreshold);
        set(7 * cBands + b, nHysteresis);
        set(8 * cBands + b, nIot);
        set(9 * cBands + b, nNote);
        set(10 * cBands + b, nChannel);
        set(11 * cBands + b, 1.0f); // measured velocity
        set(15 * cBands + b, 1.0f); // MIDI on
        set(18 * cBands + b, 1.0f); // band on
        // The models get each value after the same trip through a float in 0..1 that the plug-in's
        // value takes. Using the wanted decimals directly could move a threshold crossing by a
        // sample and break the exact comparison.
        s.type = static_cast<int>(type.real(nType));
        s.frequency = cutoff.real(nCutoff);
        s.q = q.real(nQ);
        s.attackSeconds = time.real(nAttack);
        s.releaseSeconds = time.real(nRelease);
        s.thresholdDb = threshold.real(nThreshold);
        s.hysteresisDb = hysteresis.real(nHysteresis);
        s.minimumSeconds = iot.real(nIot);
        s.note = static_cast<int>(note.real(nNote));
        s.channel = static_cast<int>(channel.real(nChannel));
        s.measureVelocity = true;
        // Guards the choice of times: 0.05 s is 2205 samples, and a product just below a whole
        // number would truncate to one less. Float and double arithmetic must agree here, or the
        // model and the plug-in could differ by a sample.
        EXPECT_EQ(static_cast<std::uint32_t>(s.minimumSeconds * cRate),
                  static_cast<std::uint32_t>(static_cast<double>(s.minimumSeconds) * cRate));
        // The last argument is the 20 ms scan time, 882 samples at this rate, which the hit
        // windows at the end also use.
        models.emplace_back(s, cRate, 0.02f);
    }

    std::vector<Hit> hits;
    for (int beat = 0; beat < 16; ++beat)
    {
        const long at = 4410 + beat * 11025L; // eighth notes at 120 BPM
        hits.push_back({at, 2, 0.3f + 0.04f * (beat % 4)});
        // The comparison counts as 0 or 1: the kicks on beats 0 and 8 have level 0.8, those on 4
        // and 12 have 0.9.
        if (beat % 4 == 0)
            hits.push_back({at, 0, 0.9f - 0.1f * (beat % 8 == 0)});
        if (beat % 4 == 2)
            hits.push_back({at, 1, 0.7f});
    }
    // Leaves 33075 samples after the last hit, enough for its decay and the delayed note-off.
    const long length = 4410 + 16 * 11025L + 22050;
    const std::vector<float> input = drumRecording(hits, length);

    std::vector<VstMidiEvent> events;
    gEvents = &events;
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    std::vector<float> left(256), right(256), out0(256), out1(256);
    for (long start = 0; start < length; start += 256)
    {
        const int frames = static_cast<int>(std::min<long>(256, length - start));
        std::copy(input.begin() + start, input.begin() + start + frames, left.begin());
        std::copy(input.begin() + start, input.begin() + start + frames, right.begin());
        float* inputs[2] = {left.data(), right.data()};
        float* outputs[2] = {out0.data(), out1.data()};
        // Set before the call because the events arrive in the callback while the block is
        // processed.
        gBlockStart = start;
        effect->processReplacing(effect, inputs, outputs, frames);
    }
    // Stops recording before the effect closes, so notes sent during the shutdown do not enter the
    // comparison.
    gEvents = nullptr;
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    module.close();

    // The plug-in sends the bands of one sample in band order.
    std::vector<ReferenceNote> expected;
    std::vector<std::vector<ReferenceNote>> perBand;
    // Each model runs over the whole input at once, so the comparison also shows that the block
    // size does not affect the notes.
    for (ReferenceBand& model : models)
        perBand.push_back(model.run(input));
    for (const auto& notes : perBand)
        expected.insert(expected.end(), notes.begin(), notes.end());
    // The lists were appended in band order, and a stable sort keeps that order for equal samples.
    // A plain sort could swap the notes of two bands that fall on the same sample.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const ReferenceNote& a, const ReferenceNote& b)
                     { return a.sample < b.sample; });

    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t i = 0; i < events.size(); ++i)
    {
        const VstMidiEvent& e = events[i];
        const ReferenceNote& r = expected[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(e.deltaFrames, r.sample);
        // Channels count from 1 in the settings and from 0 in the status byte: a note-on on
        // channel 10 is 0x90 + 10 - 1 = 0x99.
        EXPECT_EQ(static_cast<unsigned char>(e.midiData[0]), (r.on ? 0x90 : 0x80) + r.channel - 1);
        EXPECT_EQ(e.midiData[1], r.note);
        EXPECT_EQ(static_cast<unsigned char>(e.midiData[2]), r.velocity);
    }

    // Every hit is heard by its band: a note-on within 10 ms after the hit
    // plus the scan delay, and each band's notes come from its own drum.
    const int notes[3] = {36, 38, 42};
    for (int instrument = 0; instrument < 3; ++instrument)
    {
        int hitsOfInstrument = 0, found = 0;
        for (const Hit& hit : hits)
        {
            if (hit.instrument != instrument)
                continue;
            ++hitsOfInstrument;
            // There is no break after a match, so a second note-on inside the same window makes
            // the count too high and fails the test.
            for (const VstMidiEvent& e : events)
                if ((e.midiData[0] & 0xf0) == 0x90 && e.midiData[1] == notes[instrument] &&
                    e.deltaFrames >= hit.sample + 882 && e.deltaFrames < hit.sample + 882 + 441)
                    ++found;
        }
        EXPECT_EQ(found, hitsOfInstrument) << "instrument " << instrument;
        // One note-on and one note-off per hit and nothing else: 8 notes each for kick and snare,
        // 32 for the hi-hat. A band triggered by another drum would exceed this.
        EXPECT_EQ(static_cast<std::size_t>(hitsOfInstrument) * 2, perBand[instrument].size())
            << "instrument " << instrument;
    }
}

} // namespace
