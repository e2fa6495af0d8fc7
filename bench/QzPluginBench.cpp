#include "QzBenchSignal.h"
#include "QzTympora.h"

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace
{

// A host that has every pin connected (it answers 0 to the pin query) and
// accepts the MIDI events.
VstIntPtr VSTCALLBACK benchHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return 2400;
    case audioMasterProcessEvents:
        return 1;
    default:
        return 0;
    }
}

// processReplacing on 512-sample blocks with the first `bands` bands on,
// with or without all three detector extensions (retrigger cancel, re-arm
// on an attack, crosstalk cancel in two groups) on in each of them, and with
// or without each band judging its hits' ring (every note then waits for
// the judgement).
void runProcessReplacing(benchmark::State& state, bool extended, bool ringNotes = false)
{
    const int bands = static_cast<int>(state.range(0));
    const VstInt32 blockSize = 512;
    const std::vector<float> pattern = qz_bench::drumPattern();
    const std::size_t blocks = pattern.size() / blockSize;

    QzTympora plugin(benchHost);
    plugin.setSampleRate(qz_bench::cSampleRate);
    plugin.setBlockSize(blockSize);
    const QzTriggerEngine& engine = plugin.getEngine();
    for (int b = 0; b < bands; ++b)
    {
        plugin.setParameter(par_BandXState + b, 1.0f);
        for (std::int32_t kind = 0; kind < par_AudioInputGain; kind += cNumOfBands)
        {
            float real = 0.0f;
            if (qz_bench::bandSetupValue(kind, b, real))
                plugin.setParameter(kind + b, engine.normalize(kind + b, real));
        }
        if (ringNotes)
        {
            const std::pair<std::int32_t, float> ring[] = {{par_RingXTime, 0.12f},
                                                           {par_RingXFall, 10.0f}};
            for (const auto& r : ring)
                plugin.setParameter(r.first + b, engine.normalize(r.first + b, r.second));
        }
        if (!extended)
            continue;
        for (const qz_bench::ExtensionValue& x : qz_bench::extensionSetup(b))
            plugin.setParameter(x.kind + b, engine.normalize(x.kind + b, x.real));
    }
    plugin.resume();

    std::vector<float> left(pattern.begin(), pattern.begin() + blocks * blockSize);
    std::vector<float> right(left);
    std::vector<float> out0(blockSize), out1(blockSize);
    for (auto _ : state)
    {
        for (std::size_t k = 0; k < blocks; ++k)
        {
            float* inputs[2] = {left.data() + k * blockSize, right.data() + k * blockSize};
            float* outputs[2] = {out0.data(), out1.data()};
            plugin.processReplacing(inputs, outputs, blockSize);
            benchmark::DoNotOptimize(out0.data());
        }
    }
    state.counters["xRealTime"] = benchmark::Counter(static_cast<double>(state.iterations()) *
                                                         blocks * blockSize / qz_bench::cSampleRate,
                                                     benchmark::Counter::kIsRate);
}

void BM_PluginProcessReplacing(benchmark::State& state)
{
    runProcessReplacing(state, false);
}
void BM_PluginProcessReplacingExtended(benchmark::State& state)
{
    runProcessReplacing(state, true);
}
void BM_PluginProcessReplacingRingNotes(benchmark::State& state)
{
    runProcessReplacing(state, false, true);
}
BENCHMARK(BM_PluginProcessReplacing)->Arg(1)->Arg(3)->Arg(24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PluginProcessReplacingExtended)->Arg(24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PluginProcessReplacingRingNotes)->Arg(24)->Unit(benchmark::kMicrosecond);

} // namespace
