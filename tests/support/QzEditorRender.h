// The editor of an in-process plug-in rendered headlessly: the pictures that
// the editor tests compare with what a loaded module's editor shows in a
// real window, and the picture the README shows.
#pragma once

#include "FakeHost.h"
#include "QzHeadlessWindow.h"
#include "QzTympora.h"
#include "QzTymporaEditor.h"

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
