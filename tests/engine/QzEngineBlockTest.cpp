/*
 * Runs one drum signal through engines with the same settings, once sample by sample and then in
 * blocks, and demands the same notes and bit-identical output. The sample-wise run is the
 * reference and is made once; the block run is repeated for each band kernel the bank reports.
 * Both go through one driver that switches parameters at fixed samples, so a difference points to
 * the processing path. A separate test covers an engine without a sample rate.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace
{

using namespace engine_test;

// Eight bands on with different filters, levels, velocity settings and a
// compander, all mixed into the output.
void configure(EngineFixture& f)
{
    for (int b = 0; b < 8; ++b)
    {
        f.setReal(par_BandXState + b, 1.0f);
        f.setReal(par_MIDIXState + b, 1.0f);
        f.setReal(par_AudioXState + b, 1.0f);
        f.setReal(par_FilterXType + b, static_cast<float>(b % 4));
        f.setReal(par_FilterXCutoff + b, 80.0f * static_cast<float>(1 << b));
        f.setReal(par_TriggerXThreshold + b, -24.0f + 1.5f * static_cast<float>(b));
        f.setReal(par_TriggerXMinimumIOT + b, 0.03f);
        f.setReal(par_DrumXMIDINoteNumber + b, 36.0f + static_cast<float>(b));
        f.setReal(par_DrumXUseMIDIVelocity + b, b % 3 == 0 ? 0.0f : 1.0f);
    }
    f.setReal(par_MIDIXCompanderRatio + 4, 2.0f);
    f.setReal(par_MIDIXCompanderThreshold + 4, 60.0f);
    f.setReal(par_AudioXOutputGain + 1, -6.0f);
    f.engine.reset();
}

// Entries must be in ascending order of `sample` and lie inside the input, since the driver takes
// a stretch's length as the distance to the next entry.
struct Change
{
    long sample;
    std::int32_t index;
    float real;
};

// Switches between runs: a band off while it sounds and back on, MIDI off,
// a longer scan time, the plain input as the output.
const std::vector<Change> cChanges = {
    {30000, par_BandXState + 2, 0.0f},    {41000, par_MIDIXState + 5, 0.0f},
    {52000, par_VelocityScanTime, 0.05f}, {60001, par_BandXState + 2, 1.0f},
    {70000, par_AudioOutputMode, 1.0f},
};

std::vector<float> testInput()
{
    // The cycles of 30, 11 and 5 steps do not line up within 40 hits, so no two hits are alike.
    // The last one starts at 0.05 + 0.047 * 39 = 1.883, before the signal's end at 2.1.
    std::vector<Hit> hits;
    for (int k = 0; k < 40; ++k)
        hits.push_back({0.05 + 0.047 * k, 0.4f + 0.02f * static_cast<float>(k % 30),
                        60.0 * std::pow(1.6, k % 11), 0.008 + 0.003 * (k % 5)});
    return drumSignal(44100.0f, hits, 2.1);
}

// Runs the input through the engine, applying each change before its sample,
// with `process` handling the stretches between them.
std::vector<Note>
runWithChanges(EngineFixture& f, const std::vector<float>& input, std::vector<float>& output,
               const std::function<void(long first, long count, std::vector<Note>& notes)>& process)
{
    std::vector<Note> notes;
    // The buffer needs its full size here because `process` writes into it by index. The -1 fill
    // makes a sample that the block run skips stand out against the reference.
    output.assign(input.size(), -1.0f);
    long done = 0;
    // One pass more than there are changes: the last one runs from sample 70000 to the end of the
    // input.
    for (std::size_t c = 0; c <= cChanges.size(); ++c)
    {
        const long end = c < cChanges.size() ? cChanges[c].sample : static_cast<long>(input.size());
        process(done, end - done, notes);
        done = end;
        if (c < cChanges.size())
            f.setReal(cChanges[c].index, cChanges[c].real);
    }
    return notes;
}

TEST(QzTriggerEngineBlocks, RunsGiveWhatSampleBySampleGives)
{
    const std::vector<float> input = testInput();

    EngineFixture single;
    configure(single);
    std::vector<float> expectedOutput;
    const std::vector<Note> expected =
        runWithChanges(single, input, expectedOutput,
                       [&](long first, long count, std::vector<Note>& notes)
                       {
                           for (long n = first; n < first + count; ++n)
                           {
                               if (single.engine.processSample(input[n], &expectedOutput[n]))
                                   single.collect(notes, n);
                           }
                       });
    ASSERT_GT(expected.size(), 100u);

    QzBandBank::KernelChoice kernels[8];
    const int kernelCount = QzBandBank::getKernels(kernels, 8);
    for (int k = 0; k < kernelCount; ++k)
    {
        SCOPED_TRACE(kernels[k].name);
        EngineFixture blocks;
        blocks.engine.setBandKernel(kernels[k].kernel);
        configure(blocks);
        // Block lengths below, at and above the engine's run length.
        const std::uint32_t lengths[] = {512, 1, 64, 65, 1000, 17, 128, 63};
        // Kept outside the lambda so the lengths continue over the stretches. They add up to 1850,
        // so the first 30000 samples take 16 rounds plus a block of 512 cut to 400, and the next
        // stretch goes on with length 1. A block never crosses a change.
        int next = 0;
        std::vector<float> output;
        const std::vector<Note> notes = runWithChanges(
            blocks, input, output,
            [&](long first, long count, std::vector<Note>& queued)
            {
                for (long done = 0; done < count;)
                {
                    const long length = std::min<long>(lengths[next++ % 8], count - done);
                    const long start = first + done;
                    blocks.engine.processBlock(
                        input.data() + start, output.data() + start,
                        static_cast<std::uint32_t>(length),
                        [&](std::uint32_t j, const QzNoteEvent* events, std::int32_t eventCount)
                        {
                            // `j` counts from the block's start, so `start` is added to get the
                            // absolute sample that the reference notes carry.
                            for (std::int32_t e = 0; e < eventCount; ++e)
                                queued.push_back({start + static_cast<long>(j), events[e]});
                        });
                    done += length;
                }
            });
        EXPECT_EQ(notes, expected);
        // Compares bits, so even a zero of the other sign counts as a difference.
        EXPECT_EQ(std::memcmp(output.data(), expectedOutput.data(), output.size() * sizeof(float)),
                  0);
    }
}

TEST(QzTriggerEngineBlocks, WithoutSampleRateTheOutputIsSilent)
{
    QzTriggerEngine engine;
    const std::vector<float> input(100, 0.5f);
    // The -1 fill shows that zeros are really written and the buffer is not just left alone.
    std::vector<float> output(100, -1.0f);
    int calls = 0;
    engine.processBlock(input.data(), output.data(), 100,
                        [&](std::uint32_t, const QzNoteEvent*, std::int32_t) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(output, std::vector<float>(100, 0.0f));
    // No output buffer is fine too.
    engine.processBlock(input.data(), nullptr, 100,
                        [&](std::uint32_t, const QzNoteEvent*, std::int32_t) { ++calls; });
    EXPECT_EQ(calls, 0);
}

} // namespace
