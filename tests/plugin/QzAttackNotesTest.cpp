// Notes sent on the attacks of their hits, through the plug-in as a host
// drives it: the reported latency, notes that land on a hit's known first
// sample whatever the block size, a hit after a rate change, the audio still
// aligned with the notes, every note-on paired, and velocities that follow
// the attack rather than the ring and bleed after it.
#include "FakeHost.h"
#include "QzNoteLedger.h"
#include "QzTympora.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{

// The attack window's full range in normalised form (its maximum).
constexpr float cFullWindow = 1.0f;

struct Burst
{
    long start; // the burst's first sample, its attack
    double frequencyHz;
    float amplitude;
    double decaySeconds;
};

std::vector<float> bursts(float fs, long length, const std::vector<Burst>& hits)
{
    std::vector<float> x(static_cast<std::size_t>(length), 0.0f);
    for (const Burst& h : hits)
        for (long n = h.start; n < length; ++n)
        {
            const double t = (n - h.start) / static_cast<double>(fs);
            // A sine from its peak, so that the attack is the first sample.
            x[static_cast<std::size_t>(n)] +=
                static_cast<float>(h.amplitude * std::cos(2.0 * M_PI * h.frequencyHz * t) *
                                   std::exp(-t / h.decaySeconds));
        }
    return x;
}

struct SentNote
{
    long at;
    bool on;
    int note;
    int velocity;
};

class AttackNotes : public testing::Test
{
protected:
    FakeHost host;
    ScopedHost scope{host};
    std::unique_ptr<QzTympora> plugin = std::make_unique<QzTympora>(&FakeHost::callback);
    QzNoteLedger ledger;
    long position = 0;

    void SetUp() override
    {
        plugin->resume();
        // Band 1 (a low pass at 2 kHz) fires at -12 dB.
        plugin->setParameter(par_TriggerXThreshold, 0.75f);
    }

    long latency() const { return plugin->getAeffect()->initialDelay; }

    // Runs the signal in blocks of blockSize (from the current position);
    // returns output 0 and adds the notes sent to `notes`.
    std::vector<float> run(const std::vector<float>& in, int blockSize,
                           std::vector<SentNote>& notes)
    {
        std::vector<float> in0 = in, in1 = in, out0(in.size()), out1(in.size());
        for (std::size_t start = 0; start < in.size(); start += blockSize)
        {
            const int frames =
                static_cast<int>(std::min<std::size_t>(blockSize, in.size() - start));
            float* inputs[2] = {in0.data() + start, in1.data() + start};
            float* outputs[2] = {out0.data() + start, out1.data() + start};
            const std::size_t before = host.sentBlocks.size();
            plugin->processReplacing(inputs, outputs, frames);
            for (std::size_t b = before; b < host.sentBlocks.size(); ++b)
                for (const VstMidiEvent& e : host.sentBlocks[b])
                    take(e, position + static_cast<long>(start) + e.deltaFrames, notes);
        }
        position += static_cast<long>(in.size());
        return out0;
    }

    // The host switches the plug-in off: the note-offs it sends then.
    void suspend(std::vector<SentNote>& notes)
    {
        const std::size_t before = host.sentBlocks.size();
        plugin->suspend();
        for (std::size_t b = before; b < host.sentBlocks.size(); ++b)
            for (const VstMidiEvent& e : host.sentBlocks[b])
                take(e, position, notes);
    }

    void take(const VstMidiEvent& e, long at, std::vector<SentNote>& notes)
    {
        ledger.take(e, at);
        const int status = static_cast<unsigned char>(e.midiData[0]) & 0xf0;
        notes.push_back({at, status == 0x90, e.midiData[1], e.midiData[2]});
    }

    std::vector<long> noteOnTimes(const std::vector<SentNote>& notes) const
    {
        std::vector<long> times;
        for (const SentNote& n : notes)
            if (n.on)
                times.push_back(n.at - latency());
        return times;
    }
};

TEST_F(AttackNotes, LatencyGrowsByTheWindowOnlyWhileItIsOn)
{
    struct Case
    {
        float rate;
        float window; // normalised
        long expected;
    };
    // The scan window (20 ms, rounded to samples) and the whole samples of
    // the attack window.
    for (const Case& c : {Case{44100.0f, 0.0f, 882}, Case{44100.0f, cFullWindow, 882 + 661},
                          Case{44100.0f, 0.5f, 882 + 330}, Case{48000.0f, cFullWindow, 960 + 720},
                          Case{96000.0f, cFullWindow, 1920 + 1440}, Case{96000.0f, 0.0f, 1920}})
    {
        plugin->setSampleRate(c.rate);
        const int calls = host.ioChangedCalls;
        const bool changes = latency() != c.expected;
        plugin->setParameter(par_AttackWindow, c.window);
        EXPECT_EQ(latency(), c.expected) << c.rate << " Hz, window " << c.window;
        EXPECT_EQ(host.ioChangedCalls, calls + (changes ? 1 : 0)) << c.rate;
    }
    plugin->setSampleRate(44100.0f);
    plugin->setParameter(par_AttackWindow, cFullWindow);
    const long on = latency();
    plugin->setParameter(par_AttackWindow, 0.0f);
    EXPECT_LE((on - latency()) / 44100.0, 0.015) << "at most 15 ms more";
}

TEST_F(AttackNotes, AudioStaysAlignedWithTheReportedLatency)
{
    plugin->setParameter(par_AudioOutputMode, 0.5f); // the input, delayed
    plugin->setParameter(par_AttackWindow, cFullWindow);
    std::vector<float> click(6000, 0.0f);
    click[1000] = 0.75f;
    std::vector<SentNote> notes;
    const std::vector<float> out = run(click, 256, notes);
    const long at = static_cast<long>(std::find(out.begin(), out.end(), 0.75f) - out.begin());
    EXPECT_EQ(at, 1000 + latency());
}

struct BlockCase
{
    std::string name;
    int blockSize;
    long attack; // the hit's first sample
};

void PrintTo(const BlockCase& c, std::ostream* os)
{
    *os << c.name;
}

class AttackNotesInBlocks : public AttackNotes, public testing::WithParamInterface<BlockCase>
{
};

// The tolerance of a note's time on a hit's attack, in samples: the rise
// must come a tenth of the way from the floor before it is seen.
constexpr long cTolerance = 22; // 0.5 ms at 44.1 kHz

TEST_P(AttackNotesInBlocks, NoteLandsOnTheAttack)
{
    const BlockCase& c = GetParam();
    const std::vector<float> signal = bursts(44100.0f, 12000, {{c.attack, 150.0, 0.9f, 0.02}});

    std::vector<SentNote> atTrigger;
    run(signal, c.blockSize, atTrigger);
    ASSERT_EQ(noteOnTimes(atTrigger).size(), 1u);
    const long triggerLate = noteOnTimes(atTrigger)[0] - c.attack;

    plugin->suspend();
    plugin->resume();
    plugin->setParameter(par_AttackWindow, cFullWindow);
    position = 0;
    std::vector<SentNote> onAttack;
    run(signal, c.blockSize, onAttack);
    const std::vector<long> times = noteOnTimes(onAttack);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_LE(std::labs(times[0] - c.attack), cTolerance)
        << "at the trigger the note came " << triggerLate << " samples late";
    EXPECT_GT(triggerLate, cTolerance) << "the detector fires some way into the hit";
    // Its note-off follows, a whole attack window after its re-arm.
    ASSERT_EQ(onAttack.size(), 2u);
    EXPECT_FALSE(onAttack[1].on);
    ASSERT_EQ(atTrigger.size(), 2u);
    EXPECT_EQ(onAttack[1].at, atTrigger[1].at + (latency() - 882));
    EXPECT_EQ(ledger.soundingCount(), 0u);
    EXPECT_EQ(ledger.firstFault(), "");
}

INSTANTIATE_TEST_SUITE_P(Blocks, AttackNotesInBlocks,
                         testing::Values(BlockCase{"OneSample", 1, 3000},
                                         BlockCase{"SixtyFour", 64, 3000},
                                         BlockCase{"FourThousand", 4096, 3000},
                                         BlockCase{"AcrossABlockEdge", 64, 64 * 47 - 3},
                                         BlockCase{"AcrossALargeBlockEdge", 4096, 4096 - 40}),
                         [](const testing::TestParamInfo<BlockCase>& info)
                         { return info.param.name; });

} // namespace

namespace
{

TEST_F(AttackNotes, HitRightAfterARateChangeLandsOnItsAttack)
{
    plugin->setParameter(par_AttackWindow, cFullWindow);
    std::vector<SentNote> notes;
    run(std::vector<float>(3000, 0.0f), 64, notes);
    for (const float rate : {48000.0f, 96000.0f, 44100.0f})
    {
        plugin->suspend();
        plugin->setSampleRate(rate);
        plugin->resume();
        notes.clear();
        position = 0;
        // The hit's attack 100 samples after the change.
        const std::vector<float> signal = bursts(rate, 8000, {{100, 150.0, 0.9f, 0.02}});
        run(signal, 64, notes);
        const std::vector<long> times = noteOnTimes(notes);
        ASSERT_EQ(times.size(), 1u) << rate;
        EXPECT_LE(std::labs(times[0] - 100), std::lround(cTolerance * rate / 44100.0)) << rate;
        // Both windows rounded to samples from their 32-bit values.
        const double scan = std::floor(static_cast<double>(0.02f) * rate + 0.5);
        const double window = std::floor(15.0 * rate / 1000.0);
        EXPECT_EQ(latency(), static_cast<long>(scan + window)) << rate;
    }
    EXPECT_EQ(ledger.firstFault(), "");
}

// Every note-on gets its note-off while notes wait for their time: a
// suspend, a change of the window, of the note number and of the band's
// MIDI in the middle of a run of hits.
TEST_F(AttackNotes, EveryNoteOnGetsItsNoteOffWhileNotesWait)
{
    std::vector<Burst> hits;
    for (long at = 500; at < 40000; at += 2700)
        hits.push_back({at, 150.0, 0.9f, 0.01});
    const std::vector<float> signal = bursts(44100.0f, 44100, hits);
    struct Change
    {
        long at;
        std::int32_t index;
        float value;
    };
    const std::vector<Change> changes = {
        {1500, par_AttackWindow, cFullWindow}, {5300, par_DrumXMIDINoteNumber, 0.5f},
        {9000, par_AttackWindow, 0.0f},        {9400, par_AttackWindow, cFullWindow},
        {14000, par_MIDIXState, 0.0f},         {15500, par_MIDIXState, 1.0f},
        {21000, par_AttackWindow, 0.2f},       {26000, par_BandXState, 0.0f},
        {26100, par_BandXState, 1.0f}};
    std::vector<SentNote> notes;
    long done = 0;
    for (const Change& c : changes)
    {
        run(std::vector<float>(signal.begin() + done, signal.begin() + c.at), 37, notes);
        plugin->setParameter(c.index, c.value);
        done = c.at;
    }
    // A suspend while a note waits (the hit at 30200 is decided a scan
    // window after its trigger, its note-on due a little later): it is not
    // sent.
    run(std::vector<float>(signal.begin() + done, signal.begin() + 31500), 37, notes);
    done = 31500;
    const long onsBefore = ledger.noteOns;
    suspend(notes);
    EXPECT_EQ(ledger.noteOns, onsBefore);
    EXPECT_EQ(ledger.soundingCount(), 0u);
    plugin->resume();
    // A suspend while a note sent sounds: it ends.
    while (ledger.soundingCount() == 0 && done + 37 < static_cast<long>(signal.size()))
    {
        run(std::vector<float>(signal.begin() + done, signal.begin() + done + 37), 37, notes);
        done += 37;
    }
    ASSERT_EQ(ledger.soundingCount(), 1u);
    suspend(notes);
    EXPECT_EQ(ledger.soundingCount(), 0u);
    plugin->resume();
    run(std::vector<float>(signal.begin() + done, signal.end()), 37, notes);
    suspend(notes);
    EXPECT_EQ(ledger.soundingCount(), 0u);
    EXPECT_GT(ledger.noteOns, static_cast<long>(hits.size() / 2));
    EXPECT_EQ(ledger.firstFault(), "");
}

} // namespace

namespace
{

// Hits of known levels, each followed 6 ms later by a louder hit of another
// drum in the same band (bleed), within the velocity scan window.
class AttackVelocity : public AttackNotes
{
protected:
    std::vector<int> velocities(float attackTime)
    {
        plugin->setParameter(par_TriggerXThreshold, 0.25f); // -36 dB
        plugin->setParameter(par_DrumXUseMIDIVelocity, 1.0f);
        plugin->setParameter(par_VelocityAttackTime, attackTime);
        std::vector<Burst> hits;
        long at = 1000;
        for (const float level : cLevels)
        {
            hits.push_back({at, 150.0, level, 0.004});
            hits.push_back({at + 265, 150.0, 1.0f, 0.03});
            at += 8000;
        }
        std::vector<SentNote> notes;
        run(bursts(44100.0f, at, hits), 64, notes);
        std::vector<int> result;
        for (const SentNote& n : notes)
            if (n.on)
                result.push_back(n.velocity);
        return result;
    }

    static constexpr float cLevels[] = {0.125f, 0.25f, 0.5f, 1.0f};
};

TEST_F(AttackVelocity, FollowsTheAttackNotTheBleedAfterIt)
{
    // Over the scan window the bleed sets every velocity: the quietest
    // and the loudest hit, 18 dB apart, differ by a few steps only.
    const std::vector<int> scan = velocities(0.0f);
    ASSERT_EQ(scan.size(), 4u);
    EXPECT_LE(scan.back() - scan.front(), 3);

    plugin->suspend();
    plugin->resume();
    position = 0;
    // The band's filtered input over the first 2 ms of each attack: each
    // level twice the one before is 6 dB louder, 10.8 velocity steps at 1.8
    // steps a dB.
    const std::vector<int> attack = velocities(0.2f);
    ASSERT_EQ(attack.size(), 4u);
    for (std::size_t k = 1; k < attack.size(); ++k)
    {
        EXPECT_NEAR(attack[k] - attack[k - 1], 10.8, 1.5) << k;
    }
    EXPECT_EQ(ledger.firstFault(), "");
}

} // namespace
