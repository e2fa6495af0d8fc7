// The toolkit's full redraw of an editor-sized frame: 580 x 720 pixels with
// a background bitmap and 60 parameter cells (value display, label, slider),
// drawn into a headless window. The "x60Hz" counter says how many full
// redraws fit into one frame time of a 60 Hz display.
#include "CBitmap.h"
#include "CFrame.h"
#include "CHorizontalSlider.h"
#include "CParamDisplay.h"
#include "QzHeadlessWindow.h"
#include "QzTextLink.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace
{

// Maps the slider range 0 to 1 linearly onto -24 to +24 dB: 0.25 gives "-12.00 dB". The length
// passed to snprintf assumes that the caller's buffer holds at least 256 characters.
void valueText(float value, char* text, void*)
{
    std::snprintf(text, 256, "%.2f dB", value * 48.0f - 24.0f);
}

void BM_FullRedrawOfAnEditorFrame(benchmark::State& state)
{
    const int width = 580, height = 720;
    CFrame frame(CRect(0, 0, width, height), std::make_unique<QzHeadlessWindow>(), nullptr,
                 nullptr);
    auto* background = new CBitmap(width, height);
    // A vertical gradient in opaque pixels, from channel values 120, 130, 150 in row 0 to 249,
    // 249, 249 in row 719. Each sum must stay below 256, or it would spill into the neighbouring
    // channel's bits.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            background->getSurface().at(x, y) =
                0xFF000000u | uint32_t((120 + y * 130 / height) << 16) |
                uint32_t((130 + y * 120 / height) << 8) | uint32_t(150 + y * 100 / height);
    frame.setBackground(background);
    auto* handle = new CBitmap(6, 12, kBlackCColor);
    auto* track = new CBitmap(180, 12, kGreyCColor);
    for (int cell = 0; cell < 60; ++cell)
    {
        // Three columns 191 pixels apart and twenty rows 24 apart. Cell 59 lands at x = 390, y =
        // 629, so its slider ends at 570, 653, still inside the frame.
        const int x = 8 + (cell % 3) * 191, y = 173 + (cell / 3) * 24;
        auto* display = new CParamDisplay(CRect(x + 135, y + 1, x + 180, y + 12), background, 0);
        display->setFont(kNormalFontVerySmall);
        display->setFontColor(kBlackCColor);
        display->setHoriAlign(kRightText);
        // The offset is the display's own corner in frame coordinates, because its bitmap is the
        // one that fills the whole frame.
        display->setBackOffset(CPoint(x + 135, y + 1));
        display->setStringConvert(valueText, nullptr);
        display->setValue(cell / 60.0f);
        const std::string name = "Filter" + std::to_string(cell + 1) + "Cutoff (Hz)  ";
        auto* label = new QzTextLink(CRect(x - 1, y, x, y + 12), name.c_str(), kNormalFontSmaller,
                                     kBlackCColor, kBoldFace, kLeftText, true);
        auto* slider = new CHorizontalSlider(CRect(x, y + 12, x + 180, y + 24), nullptr, 24 + cell,
                                             x, x + 174, handle, track, CPoint(0, 0), kLeft);
        slider->setTransparency(true);
        slider->setValue(cell / 60.0f);
        frame.addView(display);
        frame.addView(label);
        frame.addView(slider);
    }
    // The creator's references are given up only now, after the frame, displays and sliders have
    // received the bitmaps.
    background->forget();
    handle->forget();
    track->forget();
    // One idle before the loop keeps the first drawing out of the measured time.
    frame.idle();

    for (auto _ : state)
    {
        // Marking the frame dirty in each iteration makes the following idle() draw everything
        // again.
        frame.setDirty(true);
        frame.idle();
        benchmark::DoNotOptimize(frame.getSurface().pixels.data());
    }
    // Iterations divided by 60, taken as a rate: at 2 ms per redraw, 500 / 60 gives about 8.3.
    state.counters["x60Hz"] = benchmark::Counter(static_cast<double>(state.iterations()) / 60.0,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullRedrawOfAnEditorFrame)->Unit(benchmark::kMillisecond);

} // namespace
