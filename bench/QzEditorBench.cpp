// The editor of a plug-in that processes a drum signal, drawn headlessly:
// one idle as the host sends it while the main page is shown (the three
// envelope displays redrawn from the histories), and a full redraw of the
// main page. The "x60Hz" counter says how many fit into one frame time of a
// 60 Hz display.
#include "CFrame.h"
#include "FakeHost.h"
#include "QzHeadlessWindow.h"
#include "QzTympora.h"
#include "QzTymporaEditor.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

struct OpenEditor
{
    OpenEditor() : scoped(host), plugin(FakeHost::callback, qzCreateTymporaEditor)
    {
        editor = static_cast<QzTymporaEditor*>(plugin.getEditorLink());
        plugin.resume();
        // A second of clicks, so that the envelopes and triggers have
        // something to draw.
        constexpr int frames = 512;
        std::vector<float> in(frames), out0(frames), out1(frames);
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {out0.data(), out1.data()};
        for (int b = 0; b < 90; ++b)
        {
            for (int i = 0; i < frames; ++i)
                in[i] = (b * frames + i) % 4410 < 40 ? 0.9f : 0.0f;
            plugin.processReplacing(inputs, outputs, frames);
        }
        editor->openHeadless();
        editor->idle();
    }
    ~OpenEditor()
    {
        editor->close();
        plugin.suspend();
    }

    FakeHost host;
    ScopedHost scoped;
    QzTympora plugin;
    QzTymporaEditor* editor = nullptr;
};

void report(benchmark::State& state)
{
    state.counters["x60Hz"] = benchmark::Counter(static_cast<double>(state.iterations()) / 60.0,
                                                 benchmark::Counter::kIsRate);
}

void BM_EditorIdleWithEnvelopeDisplays(benchmark::State& state)
{
    OpenEditor open;
    for (auto _ : state)
        open.editor->idle();
    report(state);
}

void BM_EditorFullRedrawOfTheMainPage(benchmark::State& state)
{
    OpenEditor open;
    for (auto _ : state)
    {
        open.editor->getFrame()->setDirty(true);
        open.editor->idle();
    }
    report(state);
}

} // namespace

BENCHMARK(BM_EditorIdleWithEnvelopeDisplays)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorFullRedrawOfTheMainPage)->Unit(benchmark::kMicrosecond);
