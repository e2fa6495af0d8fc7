#include "QzBenchSignal.h"
#include "QzBiquad.h"
#include "QzEnvelopeFollower.h"
#include "QzOnsetDetector.h"
#include "QzRingBuffer.h"
#include "QzTriggerEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

void reportRealTime(benchmark::State& state, std::size_t samplesPerIteration)
{
    state.counters["xRealTime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * samplesPerIteration / qz_bench::cSampleRate,
        benchmark::Counter::kIsRate);
}

// The bands' chains by themselves, each band's components in a plain loop:
// two sections, follower, detector, both history writes and the delayed read
// of the trigger history. The engine's figure for as many bands is this plus
// its own work (band switches, mix, note queue).
void BM_BandChain(benchmark::State& state)
{
    struct Band
    {
        QzBiquad sections[2];
        QzEnvelopeFollower follower;
        QzOnsetDetector detector;
        QzRingBuffer<float> envelopes;
        QzRingBuffer<std::int32_t> triggers;
    };
    const int count = static_cast<int>(state.range(0));
    const std::vector<float> input = qz_bench::drumPattern();
    std::vector<Band> bands(static_cast<std::size_t>(count));
    for (int b = 0; b < count; ++b)
    {
        Band& band = bands[static_cast<std::size_t>(b)];
        float real = 0.0f;
        for (QzBiquad& s : band.sections)
        {
            s.sampleRate = qz_bench::cSampleRate;
            qz_bench::bandSetupValue(par_FilterXType, b, real);
            s.type = static_cast<std::int32_t>(real);
            qz_bench::bandSetupValue(par_FilterXCutoff, b, real);
            s.frequency = real;
            qz_bench::bandSetupValue(par_FilterXQ, b, real);
            s.q = real;
            s.computeCoefficients();
        }
        band.follower.attackSeconds = 0.005f;
        band.follower.releaseSeconds = 0.005f;
        band.follower.updateCoefficients();
        qz_bench::bandSetupValue(par_TriggerXThreshold, b, real);
        band.detector.setThreshold(real);
        band.detector.setHysteresis(6.0f);
        band.detector.setMinimumTime(0.1f);
        band.detector.reset();
        band.envelopes.resize(44101);
        band.envelopes.setClearValue(0.0f);
        band.envelopes.clear();
        band.triggers.resize(44101);
        band.triggers.setClearValue(0);
        band.triggers.clear();
    }
    const std::uint32_t scanLength = 882;

    std::int32_t hits = 0;
    for (auto _ : state)
    {
        for (float x : input)
        {
            for (Band& band : bands)
            {
                const float y = band.sections[1].process(band.sections[0].process(x));
                const float e = band.follower.process(y);
                band.envelopes.writeUnchecked(e);
                hits += band.triggers.writeThenGetUnchecked(band.detector.process(e), scanLength);
            }
        }
        benchmark::DoNotOptimize(hits);
    }
    reportRealTime(state, input.size());
}
BENCHMARK(BM_BandChain)->Arg(1)->Arg(24)->Unit(benchmark::kMicrosecond);

// The whole engine with the first `bands` bands on, as the plug-in drives it.
// An engine at 44100 Hz with the first `bands` bands on, each set up as the
// benchmark signal expects; false (and the state marked) if the kernel
// index is not available on this processor.
bool setUpEngine(benchmark::State& state, QzTriggerEngine& engine)
{
    const int bands = static_cast<int>(state.range(0));
    QzBandBank::KernelChoice kernels[8];
    const int kernelCount = QzBandBank::getKernels(kernels, 8);
    const int kernel = static_cast<int>(state.range(1));
    if (kernel >= kernelCount)
    {
        state.SkipWithError("kernel not available here");
        return false;
    }
    state.SetLabel(kernels[kernel].name);
    engine.setBandKernel(kernels[kernel].kernel);
    std::vector<std::int32_t> changed;
    changed.reserve(1);
    engine.setSampleRate(qz_bench::cSampleRate);
    for (std::int32_t i = 0; i < par_NumOfParams; ++i)
        engine.applyValue(i, engine.getParameterInfo(i).defaultValue, changed);
    for (int b = 0; b < bands; ++b)
    {
        engine.applyValue(par_BandXState + b, 1.0f, changed);
        for (std::int32_t kind = 0; kind < par_AudioInputGain; kind += cNumOfBands)
        {
            float real = 0.0f;
            if (qz_bench::bandSetupValue(kind, b, real))
                engine.applyValue(kind + b, real, changed);
        }
    }
    engine.reset();
    return true;
}

// The whole engine, sample by sample through processSample().
void BM_Engine(benchmark::State& state)
{
    QzTriggerEngine engine;
    if (!setUpEngine(state, engine))
        return;
    const std::vector<float> input = qz_bench::drumPattern();
    std::int64_t notes = 0;
    float out = 0.0f;
    for (auto _ : state)
    {
        for (float x : input)
        {
            if (engine.processSample(x, &out))
            {
                std::int32_t count = 0;
                engine.getNoteEvents(count);
                notes += count;
            }
            benchmark::DoNotOptimize(out);
        }
    }
    state.counters["notesPerSecond"] =
        static_cast<double>(notes) / static_cast<double>(state.iterations());
    reportRealTime(state, input.size());
}

// The engine in 512-sample blocks through processBlock(), as the plug-in
// drives it.
void runBlocks(benchmark::State& state, QzTriggerEngine& engine)
{
    const std::vector<float> input = qz_bench::drumPattern();
    std::vector<float> output(input.size());
    const std::size_t blockSize = 512;
    std::int64_t notes = 0;
    for (auto _ : state)
    {
        for (std::size_t first = 0; first < input.size(); first += blockSize)
        {
            const std::size_t count = std::min(blockSize, input.size() - first);
            engine.processBlock(input.data() + first, output.data() + first,
                                static_cast<std::uint32_t>(count),
                                [&notes](std::uint32_t, const QzNoteEvent*, std::int32_t noteCount)
                                { notes += noteCount; });
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["notesPerSecond"] =
        static_cast<double>(notes) / static_cast<double>(state.iterations());
    reportRealTime(state, input.size());
}

// The whole engine in 512-sample blocks.
void BM_EngineBlock(benchmark::State& state)
{
    QzTriggerEngine engine;
    if (setUpEngine(state, engine))
        runBlocks(state, engine);
}

// BM_EngineBlock with the detector extensions on in every band, and the
// trigger bank's scan as the third argument (0 = the one the engine picks,
// then the slower ones; see the label): the ratio to BM_EngineBlock with
// the same kernel is what the extensions cost with each instruction set.
void BM_EngineBlockExtended(benchmark::State& state)
{
    QzTriggerEngine engine;
    if (!setUpEngine(state, engine))
        return;
    QzBandTriggerBank::ScanChoice scans[4];
    const int scanCount = QzBandTriggerBank::getScans(scans, 4);
    const int scan = static_cast<int>(state.range(2));
    if (scan >= scanCount)
    {
        state.SkipWithError("scan not available here");
        return;
    }
    QzBandBank::KernelChoice kernels[8];
    QzBandBank::getKernels(kernels, 8);
    state.SetLabel(std::string(kernels[state.range(1)].name) + " " + scans[scan].name);
    engine.setTriggerScan(scans[scan].scan);
    std::vector<std::int32_t> changed;
    changed.reserve(1);
    for (int b = 0; b < static_cast<int>(state.range(0)); ++b)
        for (const qz_bench::ExtensionValue& x : qz_bench::extensionSetup(b))
            engine.applyValue(x.kind + b, x.real, changed);
    engine.reset();
    runBlocks(state, engine);
}

// Second argument: the band kernel, 0 = the one the engine picks, then the
// slower ones this processor runs (see the label).
BENCHMARK(BM_Engine)->ArgsProduct({{1, 3, 24}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineBlock)->ArgsProduct({{1, 3, 24}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineBlockExtended)
    ->ArgsProduct({{24}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
