// The plug-in's core through a face of the test's own: what a face may rely
// on. The core reports its delay once for each change (telling the host for
// a parameter change, not for a new rate); its notes reach the face at their
// sample in the face's block, whatever the block's length; it mixes the
// connected inputs and writes, or adds to, only the connected outputs.
#include "QzTymporaCore.h"
#include "QzDrumSignal.h"
#include "QzNoteEvent.h"
#include "QzTymporaFace.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

struct RecordingFace final : QzTymporaFace
{
    struct Note
    {
        long at; // sample in the whole run
        QzNoteEvent event;
        bool operator==(const Note& o) const
        {
            return at == o.at && event.isNoteOn == o.event.isNoteOn && event.note == o.event.note &&
                   event.velocity == o.event.velocity && event.channel == o.event.channel;
        }
    };
    struct Delay
    {
        std::int32_t samples;
        bool tellHost;
    };

    void queueNoteEvents(const QzNoteEvent* noteEvents, std::int32_t count,
                         std::int32_t deltaFrames) override
    {
        for (std::int32_t n = 0; n < count; ++n)
            notes.push_back({blockStart + deltaFrames, noteEvents[n]});
    }
    void delayChanged(std::int32_t delay, bool tellHost) override
    {
        delays.push_back({delay, tellHost});
    }

    long blockStart = 0;
    std::vector<Note> notes;
    std::vector<Delay> delays;
};

TEST(QzTymporaCore, ReportsItsDelayOnceForEachChange)
{
    RecordingFace face;
    QzTymporaCore core(face);
    EXPECT_TRUE(face.delays.empty()) << "the core reported before its face selected a program";
    core.setProgram(0);
    ASSERT_EQ(face.delays.size(), 1u);
    EXPECT_EQ(face.delays[0].samples, static_cast<std::int32_t>(core.getEngine().getLatency()));

    const float scanTime = core.getParameter(par_VelocityScanTime);
    struct Case
    {
        const char* name;
        std::function<void()> change;
        bool reported;
        bool tellHost;
    };
    const Case cases[] = {
        {"the scan time as it is", [&] { core.setParameter(par_VelocityScanTime, scanTime); },
         false, false},
        {"a longer scan time",
         [&] { core.setParameter(par_VelocityScanTime, scanTime < 0.5f ? 0.9f : 0.1f); }, true,
         true},
        {"the attack window on", [&] { core.setParameter(par_AttackWindow, 1.0f); }, true, true},
        {"a parameter of no delay", [&] { core.setParameter(par_AudioOutputGain, 0.3f); }, false,
         false},
        {"another sample rate", [&] { EXPECT_TRUE(core.setSampleRate(96000.0f)); }, true, false},
        {"the same sample rate", [&] { EXPECT_TRUE(core.setSampleRate(96000.0f)); }, false, false},
        {"a rate the engine refuses", [&] { EXPECT_FALSE(core.setSampleRate(10.0f)); }, false,
         false},
    };
    for (const Case& c : cases)
    {
        const std::size_t before = face.delays.size();
        c.change();
        ASSERT_EQ(face.delays.size(), before + (c.reported ? 1 : 0)) << c.name;
        if (!c.reported)
            continue;
        EXPECT_EQ(face.delays.back().samples,
                  static_cast<std::int32_t>(core.getEngine().getLatency()))
            << c.name;
        EXPECT_EQ(face.delays.back().tellHost, c.tellHost) << c.name;
    }
    EXPECT_EQ(core.getSampleRate(), 96000.0f);
}

constexpr float cUnwritten = 7.0f;

// The drum chords through a core with the bank's "Full mix", in blocks of
// blockSize, the signal on the inputs of inputMask (silence on the other),
// and the outputs of outputMask connected. output0 and output1 start at
// cUnwritten.
struct CoreRun
{
    std::vector<RecordingFace::Note> notes;
    std::vector<float> output0, output1;
};

template <bool Accumulate> CoreRun runCore(std::int32_t blockSize, int inputMask, int outputMask)
{
    std::vector<QzToneHit> hits;
    for (double t = 0.05; t < 1.0; t += 0.125)
        for (double frequency : {60.0, 200.0, 4000.0})
            hits.push_back({t, 0.9f, frequency, 0.03});
    const std::vector<float> signal = qzToneHits(44100.0f, hits, 1.5);
    const std::vector<float> silence(signal.size(), 0.0f);

    RecordingFace face;
    QzTymporaCore core(face);
    core.setProgram(2);
    core.reset();
    CoreRun run;
    run.output0.assign(signal.size(), cUnwritten);
    run.output1.assign(signal.size(), cUnwritten);
    for (std::size_t first = 0; first < signal.size(); first += static_cast<std::size_t>(blockSize))
    {
        const std::int32_t frames =
            static_cast<std::int32_t>(std::min<std::size_t>(blockSize, signal.size() - first));
        const float* inputs[2] = {((inputMask & 1) != 0 ? signal : silence).data() + first,
                                  ((inputMask & 2) != 0 ? signal : silence).data() + first};
        float* outputs[2] = {run.output0.data() + first, run.output1.data() + first};
        face.blockStart = static_cast<long>(first);
        core.processBlock<Accumulate>(inputs, outputs, frames, inputMask, outputMask);
    }
    run.notes = face.notes;
    return run;
}

TEST(QzTymporaCore, PlaysItsNotesAtTheirSamplesFromTheConnectedPins)
{
    const CoreRun reference = runCore<false>(512, 3, 3);
    ASSERT_GT(reference.notes.size(), 10u);
    for (float y : reference.output0)
        ASSERT_NE(y, cUnwritten);
    EXPECT_EQ(reference.output0, reference.output1);

    struct Case
    {
        const char* name;
        CoreRun run;
        bool notes;  // the reference's notes, or none
        int written; // outputs written with the reference's output (mask)
        int added;   // outputs with it added to cUnwritten (mask)
    };
    const Case cases[] = {
        {"blocks of 100", runCore<false>(100, 3, 3), true, 3, 0},
        {"blocks of 1", runCore<false>(1, 3, 3), true, 3, 0},
        {"the left input only", runCore<false>(512, 1, 3), true, 3, 0},
        {"the right input only", runCore<false>(512, 2, 3), true, 3, 0},
        {"the left output only", runCore<false>(512, 3, 1), true, 1, 0},
        {"the right output only, added", runCore<true>(512, 3, 2), true, 0, 2},
        {"both outputs added", runCore<true>(100, 3, 3), true, 0, 3},
        {"no input", runCore<false>(512, 0, 3), false, 0, 0},
        {"no output", runCore<false>(512, 3, 0), false, 0, 0},
    };
    for (const Case& c : cases)
    {
        if (c.notes)
            EXPECT_EQ(c.run.notes, reference.notes) << c.name;
        else
            EXPECT_TRUE(c.run.notes.empty()) << c.name;
        const std::vector<float>* outputs[2] = {&c.run.output0, &c.run.output1};
        for (int o = 0; o < 2; ++o)
        {
            const std::vector<float>& out = *outputs[o];
            for (std::size_t i = 0; i < out.size(); ++i)
            {
                const float expected = (c.written >> o & 1) != 0 ? reference.output0[i]
                                       : (c.added >> o & 1) != 0 ? cUnwritten + reference.output0[i]
                                                                 : cUnwritten;
                ASSERT_EQ(out[i], expected) << c.name << ": output " << o << " at " << i;
            }
        }
    }
}

} // namespace
