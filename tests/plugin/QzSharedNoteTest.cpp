// Two bands sending the same note on the same channel: the host still gets a
// paired stream. A hit of one band while the other's note sounds ends that
// note first, in the same sample; one band's note-off while the other still
// holds the note is not sent; a hit both bands hear in the same sample is
// one note-on, as loud as the louder band. The expectations come from runs
// of each band alone on the same signal.
#include "FakeHost.h"
#include "QzDrumSignal.h"
#include "QzNoteLedger.h"
#include "QzTympora.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr float cRate = 44100.0f;
constexpr int cNote = 38;
constexpr unsigned char cNoteOn = 0x99; // channel 10
constexpr unsigned char cNoteOff = 0x89;

struct Event
{
    long at;
    unsigned char status;
    int note;
    int velocity;
};

bool operator==(const Event& a, const Event& b)
{
    return a.at == b.at && a.status == b.status && a.note == b.note && a.velocity == b.velocity;
}

std::ostream& operator<<(std::ostream& out, const Event& e)
{
    return out << (e.status == cNoteOn ? "on " : "off ") << e.note << " v" << e.velocity << " @"
               << e.at;
}

struct SharedCase
{
    const char* name;
    // Band 2's filter: the same as band 1's (both hear every hit at once)
    // or a band of its own.
    bool sameFilter;
    std::vector<QzToneHit> hits;
};

class SharedNoteTest : public testing::TestWithParam<SharedCase>
{
protected:
    // Bands 1 and 2 on note `note2` for band 2; `midi` says which send notes.
    void setUp(QzTympora& plugin, int note2, bool midi1, bool midi2)
    {
        const QzTriggerEngine& engine = plugin.getEngine();
        const auto set = [&](std::int32_t index, float real)
        { plugin.setParameter(index, engine.normalize(index, real)); };
        const SharedCase& c = GetParam();
        for (int b = 0; b < 2; ++b)
        {
            set(par_BandXState + b, 1.0f);
            set(par_FilterXType + b, 2.0f);
            set(par_FilterXQ + b, 2.0f);
            set(par_TriggerXThreshold + b, -30.0f);
            set(par_DrumXUseMIDIVelocity + b, 1.0f);
        }
        set(par_FilterXCutoff, 200.0f);
        set(par_FilterXCutoff + 1, c.sameFilter ? 200.0f : 3000.0f);
        // Band 2 re-arms sooner and measures its hits louder.
        set(par_TriggerXHysteresis, 12.0f);
        set(par_TriggerXHysteresis + 1, 3.0f);
        set(par_MIDIXCompanderGain + 1, 20.0f);
        set(par_DrumXMIDINoteNumber, static_cast<float>(cNote));
        set(par_DrumXMIDINoteNumber + 1, static_cast<float>(note2));
        set(par_MIDIXState, midi1 ? 1.0f : 0.0f);
        set(par_MIDIXState + 1, midi2 ? 1.0f : 0.0f);
    }

    // The events of a run; with `stopAt` > 0 the run stops there and the
    // plug-in is suspended.
    std::vector<Event> run(int note2, bool midi1, bool midi2, long stopAt = 0)
    {
        FakeHost host;
        ScopedHost scoped(host);
        QzTympora plugin(&FakeHost::callback);
        plugin.setSampleRate(cRate);
        setUp(plugin, note2, midi1, midi2);
        plugin.resume();
        std::vector<float> signal = qzToneHits(cRate, GetParam().hits, 1.0);
        if (stopAt > 0)
            signal.resize(static_cast<std::size_t>(stopAt));
        std::vector<float> out0(signal.size()), out1(signal.size());
        std::vector<Event> events;
        QzNoteLedger ledger;
        constexpr long cBlock = 256;
        const auto take = [&](long start)
        {
            for (const auto& block : host.sentBlocks)
                for (const VstMidiEvent& e : block)
                {
                    ledger.take(e, start + e.deltaFrames);
                    events.push_back({start + e.deltaFrames,
                                      static_cast<unsigned char>(e.midiData[0]), e.midiData[1],
                                      e.midiData[2]});
                }
            host.sentBlocks.clear();
        };
        for (long start = 0; start < static_cast<long>(signal.size()); start += cBlock)
        {
            const long frames = std::min(cBlock, static_cast<long>(signal.size()) - start);
            float* inputs[2] = {signal.data() + start, signal.data() + start};
            float* outputs[2] = {out0.data() + start, out1.data() + start};
            plugin.processReplacing(inputs, outputs, static_cast<VstInt32>(frames));
            take(start);
        }
        plugin.suspend();
        take(static_cast<long>(signal.size()));
        EXPECT_EQ(ledger.firstFault(), "");
        EXPECT_EQ(ledger.soundingCount(), 0u);
        return events;
    }
};

TEST_P(SharedNoteTest, TheStreamStaysPairedPerChannelAndNote)
{
    const std::vector<Event> alone1 = run(cNote, true, false);
    const std::vector<Event> alone2 = run(cNote, false, true);
    // One note each, the second band's hit while the first band's sounds.
    ASSERT_EQ(alone1.size(), 2u);
    ASSERT_EQ(alone2.size(), 2u);
    const Event on1 = alone1[0], off1 = alone1[1], on2 = alone2[0], off2 = alone2[1];
    ASSERT_LE(on1.at, on2.at);
    ASSERT_LT(on2.at, off1.at);
    ASSERT_NE(on1.velocity, on2.velocity);

    std::vector<Event> expected;
    if (on1.at == on2.at)
    {
        // The same hit: one note, as loud as the louder band, until the
        // later note-off.
        expected.push_back({on1.at, cNoteOn, cNote, std::max(on1.velocity, on2.velocity)});
    }
    else
    {
        // Hit again: the note ends and starts again; it ends when the last
        // band holding it lets go.
        expected.push_back(on1);
        expected.push_back({on2.at, cNoteOff, cNote, 127});
        expected.push_back(on2);
    }
    expected.push_back({std::max(off1.at, off2.at), cNoteOff, cNote, 127});
    EXPECT_EQ(run(cNote, true, true), expected);

    // Suspended while both bands hold the note: one note-off.
    const long bothHold = std::min(off1.at, off2.at) - 1;
    const std::vector<Event> suspended = run(cNote, true, true, bothHold);
    ASSERT_FALSE(suspended.empty());
    EXPECT_EQ(suspended.back(), (Event{bothHold, cNoteOff, cNote, 127}));
    EXPECT_EQ(std::count_if(suspended.begin(), suspended.end(),
                            [](const Event& e) { return e.status == cNoteOff; }),
              static_cast<long>(suspended.size() / 2));

    // With a note of its own each band's notes are exactly its own.
    std::vector<Event> both = alone1;
    for (const Event& e : run(cNote + 2, false, true))
        both.push_back(e);
    std::stable_sort(both.begin(), both.end(),
                     [](const Event& a, const Event& b) { return a.at < b.at; });
    EXPECT_EQ(run(cNote + 2, true, true), both);
}

INSTANTIATE_TEST_SUITE_P(Bands, SharedNoteTest,
                         testing::Values(
                             // A long low hit, and a short high one while it rings.
                             SharedCase{"HitWhileTheOtherBandsNoteSounds",
                                        false,
                                        {{0.05, 0.9f, 150.0, 0.08}, {0.12, 0.9f, 3000.0, 0.01}}},
                             // One hit both bands hear alike.
                             SharedCase{"OneHitHeardByBoth", true, {{0.05, 0.9f, 200.0, 0.05}}}),
                         [](const testing::TestParamInfo<SharedCase>& info)
                         { return std::string(info.param.name); });

} // namespace
