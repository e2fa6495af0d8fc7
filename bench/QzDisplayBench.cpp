// One drawing of a band display as the editor makes it at every idle: the
// envelope display over a full one-second history at the argument's sample
// rate (with a hit train, so there are marks to draw), and the filter
// display for comparison. The "coreShare" counter is the core time that
// three such displays take per second at a host idle rate of 30 Hz, shown
// in seconds (3.2ms: 0.32 % of one core).
#include "CBitmap.h"
#include "CFrame.h"
#include "QzEnvelopeDisplay.h"
#include "QzFilterDisplay.h"
#include "QzHeadlessWindow.h"
#include "QzTriggerEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

constexpr CColor cCurve = {230, 230, 255, 255};
constexpr CColor cMarker = {120, 120, 160, 255};

// An engine at the rate whose band 1 has seen a second of hits 100 ms apart.
void prepareEngine(QzTriggerEngine& engine, float fs)
{
    engine.setSampleRate(fs);
    engine.applyValue(par_FilterXType, QzBiquad::cLowPass);
    engine.applyValue(par_FilterXCutoff, 2000.0f);
    engine.applyValue(par_TriggerXThreshold, -30.0f);
    engine.applyValue(par_TriggerXMinimumIOT, 0.02f);
    std::vector<float> in(static_cast<size_t>(fs * 1.1f));
    for (size_t i = 0; i < in.size(); ++i)
    {
        const double t = std::fmod(i / static_cast<double>(fs), 0.1);
        in[i] = static_cast<float>(0.9 * std::exp(-t / 0.02) * std::sin(2 * M_PI * 120 * t));
    }
    std::vector<float> out(in.size());
    engine.processBlock(in.data(), out.data(), static_cast<uint32_t>(in.size()),
                        [](uint32_t, const QzNoteEvent*, int32_t) {});
}

struct EditorFrame
{
    EditorFrame()
        : frame(CRect(0, 0, 580, 720), std::make_unique<QzHeadlessWindow>(), nullptr, nullptr)
    {
        auto* background = new CBitmap(580, 720, CColor{200, 200, 210, 255});
        frame.setBackground(background);
        background->forget();
        axes = new CBitmap(110, 80, kWhiteCColor);
        for (int y = 0; y < 80; ++y)
            axes->getSurface().at(6, y) = 0xFF000000u;
        onset = new CBitmap(9, 9, kRedCColor);
        release = new CBitmap(9, 9, kGreenCColor);
    }
    ~EditorFrame()
    {
        axes->forget();
        onset->forget();
        release->forget();
    }
    CFrame frame;
    CBitmap* axes;
    CBitmap* onset;
    CBitmap* release;
};

// 90 drawings per second (three displays at 30 Hz) as a share of one core:
// 90 times the time per drawing.
benchmark::Counter coreShare(const benchmark::State& state)
{
    return benchmark::Counter(static_cast<double>(state.iterations()) / 90.0,
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EnvelopeDisplayDraw(benchmark::State& state)
{
    const float fs = static_cast<float>(state.range(0));
    QzTriggerEngine engine;
    prepareEngine(engine, fs);
    EditorFrame editor;
    auto* display = new QzEnvelopeDisplay(CRect(79, 89, 189, 169), nullptr, 12, 15, 18, cCurve,
                                          cMarker, CRect(7, 7, 98, 68), 1, 0.005f, 1.0f, -48.0f,
                                          0.0f, 24.0f, 0.0f, 1.05f, -77.0f, 5.0f, &engine, 0,
                                          editor.axes, editor.onset, editor.release);
    display->setTransparency(true);
    editor.frame.addView(display);
    CDrawContext* context = editor.frame.getDrawContext();
    for (auto _ : state)
    {
        display->draw(context);
        benchmark::ClobberMemory();
    }
    state.counters["coreShare"] = coreShare(state);
    state.SetLabel(std::to_string(display->getLayoutSize()) + " entries");
}
BENCHMARK(BM_EnvelopeDisplayDraw)->Arg(44100)->Arg(96000)->Unit(benchmark::kMicrosecond);

void BM_FilterDisplayDraw(benchmark::State& state)
{
    QzTriggerEngine engine;
    prepareEngine(engine, 44100.0f);
    EditorFrame editor;
    auto* display =
        new QzFilterDisplay(CRect(79, 5, 189, 85), nullptr, 3, 9, 6, 0, cCurve, cMarker,
                            CRect(12, 6, 103, 68), 1, 40.0f, 20000.0f, -24.0f, 12.0f, 22.05f,
                            22050.0f, -54.0f, 42.0f, true, &engine, 0, 2, editor.axes);
    display->setTransparency(true);
    editor.frame.addView(display);
    CDrawContext* context = editor.frame.getDrawContext();
    for (auto _ : state)
    {
        display->draw(context);
        benchmark::ClobberMemory();
    }
    state.counters["coreShare"] = coreShare(state);
}
BENCHMARK(BM_FilterDisplayDraw)->Unit(benchmark::kMicrosecond);

} // namespace
