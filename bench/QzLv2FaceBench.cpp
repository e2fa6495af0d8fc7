// The LV2 face's run against the VST 2 face's processReplacing
// (BM_PluginProcessReplacing): the same signal, bands and blocks, with the
// control ports read each run and the notes written into an atom sequence.
#include "QzBenchSignal.h"
#include "QzLv2Plugin.h"
#include "QzTymporaCore.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Hands out URIDs counting up from 1, because LV2 reserves 0 for "no URID". The map is passed to
// the face as its handle, and the benchmark asks the same instance for its own ids, so both see
// the same numbers.
struct BenchUridMap
{
    std::map<std::string, LV2_URID> ids;
    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& ids = static_cast<BenchUridMap*>(handle)->ids;
        // The size is read before the insertion, so the first URI gets 1 and the second 2. For a
        // known URI, emplace changes nothing and returns the existing entry, which keeps its id.
        auto found = ids.emplace(uri, static_cast<LV2_URID>(ids.size() + 1));
        return found.first->second;
    }
};

// stride: the host's control values every stride floats (1: one array, as
// most hosts keep them; 2: apart, which the face reads port by port).
void runLv2Face(benchmark::State& state, std::size_t stride)
{
    const int bands = static_cast<int>(state.range(0));
    const std::uint32_t blockSize = 512;
    const std::vector<float> pattern = qz_bench::drumPattern();
    const std::size_t blocks = pattern.size() / blockSize;

    BenchUridMap uris;
    LV2_URID_Map map{&uris, &BenchUridMap::map};
    LV2_Feature mapFeature{LV2_URID__map, &map};
    const LV2_Feature* features[] = {&mapFeature, nullptr};
    std::unique_ptr<QzLv2Plugin> face(QzLv2Plugin::create(qz_bench::cSampleRate, features));
    if (!face)
    {
        state.SkipWithError("the LV2 face refused to start");
        return;
    }
    // The control ports point into this vector, so it must not be resized once they are connected.
    // With stride 2, parameter 3 lives in cell 6 and the odd cells stay unused.
    std::vector<float> cells(par_NumOfParams * stride);
    auto control = [&](std::int32_t i) -> float&
    { return cells[static_cast<std::size_t>(i) * stride]; };
    // Every port starts from the core's current value, so parameters the band setup doesn't touch
    // keep it.
    for (std::int32_t i = 0; i < par_NumOfParams; ++i)
    {
        control(i) = face->getCore().getParameter(i);
        face->connectPort(QzLv2Plugin::cPortFirstParameter + static_cast<std::uint32_t>(i),
                          &control(i));
    }
    const QzTriggerEngine& engine = face->getCore().getEngine();
    // Written straight into the connected cells as normalised values. Parameters lie in runs of
    // cNumOfBands, so kind + b is band b's parameter of that kind.
    for (int b = 0; b < bands; ++b)
    {
        control(par_BandXState + b) = 1.0f;
        for (std::int32_t kind = 0; kind < par_AudioInputGain; kind += cNumOfBands)
        {
            float real = 0.0f;
            if (qz_bench::bandSetupValue(kind, b, real))
                control(kind + b) = engine.normalize(kind + b, real);
        }
    }
    float latency = 0.0f;
    face->connectPort(QzLv2Plugin::cPortLatency, &latency);
    // 64-bit elements give the atom sequence its 8-byte alignment; 4096 of them make 32768 bytes.
    std::vector<std::uint64_t> midi(4096);
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(midi.data());
    face->connectPort(QzLv2Plugin::cPortMidiOut, sequence);
    const LV2_URID chunk = map.map(map.handle, LV2_ATOM__Chunk);
    face->activate();

    // Whole blocks only: 44100 / 512 gives 86 blocks, or 44032 samples, and the last 68 are left
    // out.
    std::vector<float> left(pattern.begin(), pattern.begin() + blocks * blockSize);
    std::vector<float> right(left);
    std::vector<float> out0(blockSize), out1(blockSize);
    face->connectPort(QzLv2Plugin::cPortOutputLeft, out0.data());
    face->connectPort(QzLv2Plugin::cPortOutputRight, out1.data());
    for (auto _ : state)
    {
        for (std::size_t k = 0; k < blocks; ++k)
        {
            face->connectPort(QzLv2Plugin::cPortInputLeft, left.data() + k * blockSize);
            face->connectPort(QzLv2Plugin::cPortInputRight, right.data() + k * blockSize);
            // By LV2 convention, the host announces the room for the body (32768 - 8 = 32760
            // bytes) and the type Chunk before each run. The plug-in overwrites both with what it
            // wrote, so they are set again for every block.
            sequence->atom.size =
                static_cast<std::uint32_t>(midi.size() * sizeof(std::uint64_t) - sizeof(LV2_Atom));
            sequence->atom.type = chunk;
            face->run(blockSize);
            benchmark::DoNotOptimize(out0.data());
        }
    }
    // The product starts from a double, so the division keeps its fraction: about 0.998 s of audio
    // per iteration.
    state.counters["xRealTime"] = benchmark::Counter(static_cast<double>(state.iterations()) *
                                                         blocks * blockSize / qz_bench::cSampleRate,
                                                     benchmark::Counter::kIsRate);
}
void BM_Lv2FaceRun(benchmark::State& state)
{
    runLv2Face(state, 1);
}
void BM_Lv2FaceRunPortsApart(benchmark::State& state)
{
    runLv2Face(state, 2);
}
BENCHMARK(BM_Lv2FaceRun)->Arg(1)->Arg(3)->Arg(24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Lv2FaceRunPortsApart)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
