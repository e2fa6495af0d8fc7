// The editor of an in-process plug-in rendered headlessly: the pictures that
// the editor tests compare with what a loaded module's editor shows in a
// real window, and the picture the README shows.
#pragma once

#include "FakeHost.h"
#include "QzHeadlessWindow.h"
#include "QzTympora.h"
#include "QzTymporaEditor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// The editor of a fresh plug-in after prepare(plugin), opened on a headless
// window and idled `idles` times; an empty surface if it cannot open.
template <typename Prepare> QzPixelSurface renderHeadlessEditor(Prepare prepare, int idles)
{
    FakeHost host;
    ScopedHost scoped(host);
    QzTympora plugin(FakeHost::callback, qzCreateTymporaEditor);
    prepare(plugin);
    auto* editor = static_cast<QzTymporaEditor*>(plugin.getEditorLink());
    QzHeadlessWindow* window = editor->openHeadless();
    if (window == nullptr)
        return QzPixelSurface();
    for (int i = 0; i < idles; ++i)
        editor->idle();
    QzPixelSurface screen = window->getScreen();
    editor->close();
    return screen;
}

// The editor's main page of a fresh plug-in at the sample rate: the picture
// the README shows (at 44100 Hz).
inline QzPixelSurface renderEditorMainPage(float sampleRate = 44100.0f)
{
    return renderHeadlessEditor(
        [sampleRate](QzTympora& plugin) { plugin.setSampleRate(sampleRate); }, 1);
}

// The picture of the detector extensions in docs/: band 1 listens for a
// kick with retrigger cancel on (its decaying level after each hit), band 2
// for a ringing snare with re-arm on a new attack (the second snare's bar),
// after a second of a generated kick and snare pattern.
inline QzPixelSurface renderDetectorPicture()
{
    const QzPixelSurface page = renderHeadlessEditor(
        [](QzTympora& plugin)
        {
            const float fs = 44100.0f;
            plugin.setSampleRate(fs);
            const QzTriggerEngine& engine = plugin.getEngine();
            const auto set = [&](std::int32_t index, float real)
            { plugin.setParameter(index, engine.normalize(index, real)); };
            set(par_FilterXType, 0.0f);
            set(par_FilterXCutoff, 150.0f);
            set(par_TriggerXThreshold, -30.0f);
            set(par_TriggerXMinimumIOT, 0.03f);
            set(par_RetriggerXFall, 40.0f);
            set(par_RetriggerXDrop, 3.0f);
            set(par_BandXState + 1, 1.0f);
            set(par_MIDIXState + 1, 1.0f);
            set(par_FilterXType + 1, 2.0f);
            set(par_FilterXCutoff + 1, 1000.0f);
            set(par_TriggerXThreshold + 1, -20.0f);
            set(par_TriggerXMinimumIOT + 1, 0.03f);
            set(par_RearmXRise + 1, 4.0f);
            set(par_RearmXTime + 1, 0.01f);
            plugin.setBlockSize(512);
            plugin.resume();
            // Kicks at 0.1 s (swelling again at 0.25 s) and 0.6 s; a long
            // snare at 0.3 s hit again on its ring at 0.5 s.
            struct Burst
            {
                double at, amplitude, hz, decay;
            };
            const Burst bursts[] = {{0.1, 0.9, 60.0, 0.03},
                                    {0.25, 0.25, 60.0, 0.03},
                                    {0.6, 0.8, 60.0, 0.03},
                                    {0.3, 0.5, 1000.0, 0.3},
                                    {0.5, 0.45, 1000.0, 0.3}};
            std::vector<float> in(44100, 0.0f);
            for (const Burst& b : bursts)
                for (std::size_t n = static_cast<std::size_t>(b.at * fs); n < in.size(); ++n)
                {
                    const double t = (n - b.at * fs) / fs;
                    in[n] += static_cast<float>(b.amplitude * std::exp(-t / b.decay) *
                                                std::sin(6.283185307179586 * b.hz * t));
                }
            std::vector<float> left(512), right(512), out0(512), out1(512);
            for (std::size_t start = 0; start + 512 <= in.size(); start += 512)
            {
                std::copy(in.begin() + start, in.begin() + start + 512, left.begin());
                right = left;
                float* inputs[2] = {left.data(), right.data()};
                float* outputs[2] = {out0.data(), out1.data()};
                plugin.processReplacing(inputs, outputs, 512);
            }
        },
        1);
    // The trigger displays of bands 1 and 2, at twice their size.
    const CRect area(0, 86, 390, 170);
    if (page.width < area.right || page.height < area.bottom)
        return QzPixelSurface();
    QzPixelSurface picture(2 * (area.right - area.left), 2 * (area.bottom - area.top));
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.at(x, y) = page.at(area.left + x / 2, area.top + y / 2);
    return picture;
}

// 40 blocks of 512 samples at 44100 Hz with a click every 4410 samples,
// through the effect's interface as a host sends them: the same calls for
// a loaded module and for the in-process reference.
inline void feedEditorHits(AEffect* effect)
{
    constexpr int cBlock = 512;
    constexpr int cBlocks = 40;
    std::vector<float> in(cBlock), out0(cBlock), out1(cBlock);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {out0.data(), out1.data()};
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    effect->dispatcher(effect, effSetBlockSize, 0, cBlock, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    for (int b = 0; b < cBlocks; ++b)
    {
        for (int i = 0; i < cBlock; ++i)
            in[i] = (b * cBlock + i) % 4410 < 30 ? 0.9f : 0.0f;
        effect->processReplacing(effect, inputs, outputs, cBlock);
    }
}

// The in-process plug-in's editor after feedEditorHits() and three idles:
// what a loaded module's editor shows after the same calls.
inline QzPixelSurface renderEditorAfterHits()
{
    return renderHeadlessEditor([](QzTympora& plugin) { feedEditorHits(plugin.getAeffect()); }, 3);
}
