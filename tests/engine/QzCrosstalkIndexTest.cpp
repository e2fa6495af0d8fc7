// Crosstalk cancel asks the index of the bands' triggers instead of reading
// the histories; the notes must be the same either way, also where the index
// has to send the question back to the histories (after a band joins a
// group, after resets, a sample-rate change, a history row that pauses while
// its bands are off, and bands that trigger more often than it keeps).
#include "QzCrosstalkIndex.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{

using namespace engine_test;

const float cRate = 44100.0f;

// Twelve bands over two history rows in three groups, one a guard without
// MIDI; band 5 has no minimum time and no hysteresis, so that its noise
// triggers it again and again.
void configure(EngineFixture& f)
{
    for (int b = 0; b < 12; ++b)
    {
        f.setReal(par_BandXState + b, 1.0f);
        f.setReal(par_MIDIXState + b, b == 7 ? 0.0f : 1.0f);
        f.setReal(par_FilterXType + b, static_cast<float>(b % 4));
        f.setReal(par_FilterXCutoff + b, 70.0f * static_cast<float>(1 + b * b));
        f.setReal(par_TriggerXThreshold + b, -32.0f + 1.5f * static_cast<float>(b));
        f.setReal(par_TriggerXMinimumIOT + b, b == 5 ? 0.0f : 0.01f);
        f.setReal(par_TriggerXHysteresis + b, b == 5 ? 0.0f : 4.0f);
        f.setReal(par_DrumXMIDINoteNumber + b, 36.0f + static_cast<float>(b));
        f.setReal(par_DrumXUseMIDIVelocity + b, 1.0f);
        f.setReal(par_CrosstalkXGroup + b, 1.0f + static_cast<float>(b % 3));
        f.setReal(par_CrosstalkXRatio + b, static_cast<float>(b % 4) * 2.0f - 5.0f);
        f.setReal(par_CrosstalkXWindow + b, 0.004f + 0.004f * static_cast<float>(b % 4));
    }
    f.setReal(par_RetriggerXFall + 2, 80.0f);
    f.setReal(par_RearmXRise + 3, 4.0f);
    f.setReal(par_RearmXRise + 5, 2.0f);
    f.engine.reset();
}

struct Step
{
    long sample;
    std::int32_t index; // a parameter, or one of the calls below
    float real;
};
constexpr std::int32_t cResetBand = -1;
constexpr std::int32_t cReset = -2;
constexpr std::int32_t cSampleRate = -3;

const std::vector<Step> cSteps = {
    {15000, par_CrosstalkXGroup + 4, 0.0f},
    {22000, par_CrosstalkXGroup + 4, 2.0f},
    {30000, cResetBand, 6.0f},
    // Bands 8 to 11 off: their history row is not written meanwhile.
    {36000, par_BandXState + 8, 0.0f},
    {36000, par_BandXState + 9, 0.0f},
    {36000, par_BandXState + 10, 0.0f},
    {36000, par_BandXState + 11, 0.0f},
    {41000, par_BandXState + 9, 1.0f},
    {41000, par_BandXState + 10, 1.0f},
    {41000, par_BandXState + 11, 1.0f},
    {45000, par_BandXState + 8, 1.0f},
    {50000, par_VelocityScanTime, 0.03f},
    {55000, par_CrosstalkXWindow + 1, 0.02f},
    {60000, cResetBand, 9.0f},
    {66000, par_BandXState + 10, 0.0f},
    {70000, cResetBand, 10.0f},
    {72000, par_BandXState + 10, 1.0f},
    {76000, cReset, 0.0f},
    {83000, cSampleRate, 48000.0f},
    {90000, par_RetriggerXFall + 2, 0.0f},
    {96000, cSampleRate, cRate},
};

std::vector<float> testInput()
{
    std::vector<Hit> hits;
    for (int k = 0; k < 90; ++k)
        hits.push_back({0.01 + 0.026 * k + 0.004 * (k % 3),
                        0.2f + 0.03f * static_cast<float>(k % 25), 50.0 * std::pow(1.45, k % 13),
                        0.015 + 0.02 * (k % 4)});
    std::vector<float> x = drumSignal(cRate, hits, 2.5);
    // A noise floor for band 5 to trigger on.
    std::uint32_t noise = 1;
    for (float& v : x)
    {
        noise = noise * 1664525u + 1013904223u;
        v += 0.01f * (static_cast<float>(noise >> 8) / 8388608.0f - 1.0f);
    }
    return x;
}

std::vector<Note> runSteps(EngineFixture& f, const std::vector<float>& input,
                           const std::uint32_t* lengths, int lengthCount)
{
    std::vector<Note> notes;
    long done = 0;
    int next = 0;
    for (std::size_t s = 0; s <= cSteps.size(); ++s)
    {
        const long end = s < cSteps.size() ? cSteps[s].sample : static_cast<long>(input.size());
        f.runBlocks(input, done, end, lengths, lengthCount, next, notes);
        if (s == cSteps.size())
            break;
        const Step& step = cSteps[s];
        if (step.index == cResetBand)
            f.engine.resetBand(static_cast<int>(step.real));
        else if (step.index == cReset)
            f.engine.reset();
        else if (step.index == cSampleRate)
            f.engine.setSampleRate(step.real);
        else
            f.setReal(step.index, step.real);
    }
    return notes;
}

TEST(QzCrosstalkIndex, TheIndexGivesTheNotesThatReadingTheHistoriesGives)
{
    const std::vector<float> input = testInput();
    const std::uint32_t lengths[] = {512, 1, 64, 65, 1000, 17, 128, 63, 1, 1};
    EngineFixture read;
    read.engine.setCrosstalkIndexed(false);
    configure(read);
    const std::vector<Note> expected = runSteps(read, input, lengths, 10);
    // Crosstalk cancel has hits to drop.
    EngineFixture ungrouped;
    configure(ungrouped);
    for (int b = 0; b < 12; ++b)
        ungrouped.setReal(par_CrosstalkXGroup + b, 0.0f);
    const std::vector<Note> all = runSteps(ungrouped, input, lengths, 10);
    ASSERT_GT(expected.size(), 200u);
    ASSERT_GT(all.size(), expected.size() + 20);

    // The triggers and peaks the index is given come from the trigger
    // bank's scan; every scan gives the same (its own test).
    EngineFixture indexed;
    configure(indexed);
    EXPECT_EQ(runSteps(indexed, input, lengths, 10), expected);
}

} // namespace

// The index fed runs of made-up results beside plain histories of the same
// rows: every answer it gives must be what reading the histories gives, and
// it must answer most questions itself.
class IndexAgainstHistories
{
public:
    explicit IndexAgainstHistories(std::uint32_t seed) : random(seed) {}

    // One run of `count` samples with the bands of `on` on; the bands of
    // `known` come with their fires and maxima.
    void run(int count, std::uint32_t on, std::uint32_t known)
    {
        std::vector<QzBandBank::Outputs> outputs(count);
        std::vector<int> fireSample;
        std::vector<std::uint32_t> fireBands;
        float maxima[cNumOfBands] = {};
        for (int j = 0; j < count; ++j)
        {
            std::uint32_t fired = 0;
            for (int b = 0; b < cNumOfBands; ++b)
            {
                const std::uint32_t r = next();
                float e = static_cast<float>(r % 1000) / 1000.0f;
                if (r % 97 == 0)
                    e = std::numeric_limits<float>::quiet_NaN();
                else if (r % 89 == 0)
                    e = -e;
                // Bands 0 and 9 trigger far more often than the index keeps.
                const std::uint32_t every = b == 0 || b == 9 ? 3 : 40 + 7 * b;
                const std::int32_t result = next() % every == 0 ? 1 : (next() % 50 == 0 ? -1 : 0);
                outputs[j].envelope[b] = e;
                outputs[j].detection[b] = result;
                fired |= result == 1 ? std::uint32_t(1) << b : 0;
                maxima[b] = e > maxima[b] ? e : maxima[b];
            }
            if (fired != 0)
            {
                fireSample.push_back(j);
                fireBands.push_back(fired);
            }
        }
        index.record(outputs.data(), count, on, known, static_cast<int>(fireSample.size()),
                     fireSample.data(), fireBands.data(), maxima);
        for (int r = 0; r < QzCrosstalkIndex::cRows; ++r)
        {
            if ((on >> (8 * r) & 0xff) == 0)
                continue;
            for (int j = 0; j < count; ++j)
                for (int l = 0; l < 8; ++l)
                {
                    const int b = 8 * r + l;
                    const bool bandOn = (on >> b & 1) != 0;
                    envelopes[b].push_back(bandOn ? outputs[j].envelope[b] : 0.0f);
                    triggers[b].push_back(bandOn ? outputs[j].detection[b] : 0);
                }
        }
        for (std::uint32_t rest = index.getFollowed() & on; rest != 0; rest &= rest - 1)
            ask(__builtin_ctz(rest), outputs, count);
    }

    void forget(std::uint32_t bands)
    {
        index.forget(bands);
        for (int b = 0; b < cNumOfBands; ++b)
            if ((bands >> b & 1) != 0)
            {
                std::fill(envelopes[b].begin(), envelopes[b].end(), 0.0f);
                std::fill(triggers[b].begin(), triggers[b].end(), 0);
            }
    }

    QzCrosstalkIndex index;
    long answered = 0;
    long asked = 0;

private:
    std::uint32_t next()
    {
        random = random * 1664525u + 1013904223u;
        return random >> 8;
    }

    float envelopeAt(int b, std::uint32_t age) const
    {
        return envelopes[b][envelopes[b].size() - 1 - age];
    }
    std::int32_t triggerAt(int b, std::uint32_t age) const
    {
        return triggers[b][triggers[b].size() - 1 - age];
    }

    void ask(int b, const std::vector<QzBandBank::Outputs>& outputs, int count)
    {
        const std::uint32_t size = static_cast<std::uint32_t>(envelopes[b].size());
        for (int k = 0; k < 6; ++k)
        {
            const std::uint32_t youngest = next() % std::min<std::uint32_t>(size, 200);
            const std::uint32_t oldest = std::min(size - 1, youngest + next() % 150);
            std::uint32_t age = 0;
            ++asked;
            if (!index.earliestTrigger(b, youngest, oldest, age))
                continue;
            ++answered;
            std::uint32_t expected = QzCrosstalkIndex::cNone;
            for (std::uint32_t a = oldest + 1; a-- > youngest;)
                if (triggerAt(b, a) == 1)
                {
                    expected = a;
                    break;
                }
            ASSERT_EQ(age, expected) << "band " << b << " ages " << youngest << ".." << oldest;
            if (age == QzCrosstalkIndex::cNone)
                continue;
            const std::uint32_t newest =
                std::min<std::uint32_t>(age, next() % static_cast<std::uint32_t>(count));
            float peak = -1.0f;
            ++asked;
            if (!index.peakSince(b, newest, age, outputs.data(), peak))
                continue;
            ++answered;
            float loudest = 0.0f;
            for (std::uint32_t a = newest; a <= age; ++a)
                loudest = envelopeAt(b, a) > loudest ? envelopeAt(b, a) : loudest;
            ASSERT_EQ(peak, loudest) << "band " << b << " ages " << newest << ".." << age;
        }
    }

    std::uint32_t random;
    std::vector<float> envelopes[cNumOfBands];
    std::vector<std::int32_t> triggers[cNumOfBands];
};

TEST(QzCrosstalkIndex, AnswersAsTheHistoriesDoOrNotAtAll)
{
    IndexAgainstHistories t(7);
    const std::uint32_t all = (std::uint32_t(1) << cNumOfBands) - 1;
    t.index.follow(all & ~(1u << 20));
    for (int n = 0; n < 3000; ++n)
    {
        // Runs of every length; at times a band or a whole row off, bands
        // without fires and maxima, bands leaving and joining, cleared
        // histories.
        const int count = 1 + (n * 37) % 64;
        std::uint32_t on = all;
        if (n % 7 == 3)
            on &= ~(1u << (n % 24));
        if (n % 50 > 40)
            on &= ~(0xffu << 8);
        const std::uint32_t known = n % 5 == 0 ? all & ~0x0f0u : all;
        if (n % 400 == 200)
            t.index.follow(all & ~(1u << (n / 400)));
        if (n % 300 == 150)
            t.forget(1u << (n % 24));
        t.run(count, on, known);
        ASSERT_FALSE(HasFatalFailure()) << "run " << n;
    }
    EXPECT_GT(t.answered, t.asked * 3 / 4);
}
