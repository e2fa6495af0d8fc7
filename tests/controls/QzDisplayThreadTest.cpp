// The editor's six band displays drawn over and over on the user-interface
// thread while the plug-in processes audio on another thread, now and then
// changing its sample rate between blocks, and a third thread sets
// parameters, which the user-interface thread stores into the displays
// before it draws, as the editor's idle does. Under
// ThreadSanitizer this shows that the displays read the engine without a
// race; in every build, that the last drawing shows the last values.
#include "FakeHost.h"
#include "QzDisplayTestSupport.h"
#include "QzDrumSignal.h"
#include "QzEnvelopeDisplay.h"
#include "QzFilterDisplay.h"
#include "QzTympora.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{

// Runs three threads against one plug-in for a limited time, then compares the displays with the
// engine once all is quiet. The audio thread owns processing and the rate changes, the parameter
// thread writes the plug-in's parameters and the matching display entries, and the test's own
// thread does the drawing and the layout updates. They share the plug-in, the editor with its
// displays, and two atomics: one ends both loops, the other counts blocks. The pixel and value
// checks depend on both threads having been joined first.
double stressSeconds()
{
    const char* text = std::getenv("QZ_STRESS_SECONDS");
    // atof() gives 0 for text that is no number, so an unset, unreadable, zero or negative setting
    // falls back to 1.5 s.
    const double seconds = text != nullptr ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : 1.5;
}

TEST(DisplayThreads, SixDisplaysDrawWhileThePluginProcessesAndParametersChange)
{
    FakeHost host;
    ScopedHost scoped(host);
    QzTympora plugin(&FakeHost::callback);
    plugin.setSampleRate(44100.0f);
    const QzTriggerEngine& engine = plugin.getEngine();
    const auto set = [&](int32_t index, float real)
    { plugin.setParameter(index, engine.normalize(index, real)); };
    for (int b = 0; b < 3; ++b)
    {
        set(par_BandXState + b, 1.0f);
        set(par_FilterXType + b, QzBiquad::cBandPass);
        set(par_FilterXCutoff + b, 100.0f * (b + 1) * (b + 1));
        set(par_TriggerXThreshold + b, -30.0f);
    }
    plugin.resume();

    QzTestEffect effect;
    QzTestEditor editor(&effect, CRect(0, 0, 580, 720));
    QzHeadlessWindow* window = editor.openHeadless();
    CFrame* frame = editor.getFrame();
    auto* background = new CBitmap(580, 720, CColor{200, 200, 210, 255});
    frame->setBackground(background);
    background->forget();
    auto* axes = new CBitmap(110, 80, kWhiteCColor);
    auto* onset = new CBitmap(9, 9, kRedCColor);
    auto* release = new CBitmap(9, 9, kGreenCColor);
    QzEntryRecorder listener;
    QzFilterDisplay* filters[3];
    QzEnvelopeDisplay* envelopes[3];
    for (int i = 0; i < 3; ++i)
    {
        const int x = 8 + 191 * i;
        filters[i] = new QzFilterDisplay(
            CRect(x + 71, 5, x + 181, 85), &listener, 3 + i, 9 + i, 6 + i, i, cCurveColour,
            cMarkerColour, CRect(12, 6, 103, 68), 1, 40.0f, 20000.0f, -24.0f, 12.0f, 22.05f,
            22050.0f, -54.0f, 42.0f, true, &engine, i, 2, axes);
        envelopes[i] = new QzEnvelopeDisplay(
            CRect(x + 71, 89, x + 181, 169), &listener, 12 + i, 15 + i, 18 + i, cCurveColour,
            cMarkerColour, CRect(7, 7, 98, 68), 1, 0.005f, 1.0f, -48.0f, 0.0f, 24.0f, 0.0f, 1.05f,
            -77.0f, 5.0f, &engine, i, axes, onset, release);
        filters[i]->setTransparency(true);
        envelopes[i]->setTransparency(true);
        frame->addView(filters[i]);
        frame->addView(envelopes[i]);
    }
    axes->forget();

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::thread audio(
        [&]
        {
            const std::vector<float> signal =
                qzHitTrain(44100.0f, 2.0, 0.01, 0.05, {100.0, 900.0, 2500.0});
            std::vector<float> in = signal, out0(1024), out1(1024);
            size_t start = 0;
            unsigned seed = 3;
            while (!stop.load())
            {
                seed = seed * 1103515245u + 12345u;
                const int frames = 1 + static_cast<int>(seed >> 16) % 1000;
                if (start + static_cast<size_t>(frames) > in.size())
                    start = 0;
                float* inputs[2] = {in.data() + start, in.data() + start};
                float* outputs[2] = {out0.data(), out1.data()};
                plugin.processReplacing(inputs, outputs, frames);
                start += static_cast<size_t>(frames);
                // A structural call between two blocks, as hosts make them.
                if (++blocks % 500 == 0)
                    plugin.setSampleRate(plugin.getSampleRate() == 44100.0f ? 48000.0f : 44100.0f);
            }
        });
    std::thread parameters(
        [&]
        {
            unsigned seed = 5;
            while (!stop.load())
            {
                seed = seed * 1103515245u + 12345u;
                const int b = static_cast<int>(seed >> 16) % 3;
                const int kind = static_cast<int>(seed >> 20) % 9 * cNumOfBands;
                const float value = static_cast<float>(seed >> 8 & 0xff) / 255.0f;
                plugin.setParameter(kind + b, value);
            }
        });

    // The user-interface thread: the editor's idle, which redraws the
    // envelope displays every time and the others when their values
    // changed, and updates the layouts after a change of rate.
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(stressSeconds());
    float layoutRate = engine.getSampleRate();
    long idles = 0;
    // Runs for the set time, and on a loaded machine on until the audio
    // thread has played past a rate change and the editor has idled often
    // enough, so the checks below do not depend on how much of the machine
    // the test got (bounded all the same).
    const auto limit = end + std::chrono::seconds(60);
    const auto running = [&]
    {
        const auto now = std::chrono::steady_clock::now();
        return now < end || ((blocks.load() <= 500 || idles <= 10) && now < limit);
    };
    while (running())
    {
        if (engine.getSampleRate() != layoutRate)
        {
            layoutRate = engine.getSampleRate();
            for (int i = 0; i < 3; ++i)
            {
                filters[i]->updateLayout();
                envelopes[i]->updateLayout();
            }
        }
        // The editor's idle: the displays' entries from the plug-in.
        for (int i = 0; i < 3; ++i)
        {
            // Filter entries: cutoff, gain, Q, type.
            const int32_t filterKinds[4] = {par_FilterXCutoff, par_FilterXGain, par_FilterXQ,
                                            par_FilterXType};
            for (int entry = 0; entry < 4; ++entry)
                filters[i]->setValueAt(entry, plugin.getParameter(filterKinds[entry] + i));
            for (int entry = 0; entry < 3; ++entry)
                envelopes[i]->setValueAt(
                    entry, plugin.getParameter(par_TriggerXThreshold + entry * cNumOfBands + i));
            envelopes[i]->setDirty(true);
        }
        editor.idle();
        ++idles;
    }
    stop = true;
    audio.join();
    parameters.join();
    EXPECT_GT(blocks.load(), 500);
    EXPECT_GT(idles, 10);

    // Quiet now: one more drawing shows the engine's last values.
    for (int i = 0; i < 3; ++i)
    {
        filters[i]->updateLayout();
        envelopes[i]->updateLayout();
        filters[i]->setDirty(true);
        envelopes[i]->setDirty(true);
    }
    editor.idle();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(envelopes[i]->getLayoutSize(), static_cast<uint32_t>(engine.getSampleRate()) + 1);
        const float threshold = engine.getValue(par_TriggerXThreshold + i);
        const float hysteresis = engine.getValue(par_TriggerXHysteresis + i);
        EXPECT_EQ(envelopes[i]->getDetector().threshold, threshold);
        const CRect plot = envelopes[i]->getPlotRect();
        const int y = static_cast<int>(envelopes[i]->levelToY(threshold));
        const int rearmY = static_cast<int>(envelopes[i]->levelToY(threshold - hysteresis));
        int lit = 0;
        for (int x = plot.left; x < plot.right; ++x)
            lit += window->getScreen().at(x, y) != 0xFFC8C8D2u;
        EXPECT_EQ(lit, plot.width()) << "threshold line of display " << i;
        if (rearmY < plot.bottom)
        {
            lit = 0;
            for (int x = plot.left; x < plot.right; ++x)
                lit += window->getScreen().at(x, rearmY) != 0xFFC8C8D2u;
            EXPECT_EQ(lit, plot.width()) << "re-arm line of display " << i;
        }
        EXPECT_EQ(filters[i]->getSection().gain, 0.5f * engine.getValue(par_FilterXGain + i));
    }
    onset->forget();
    release->forget();
}

} // namespace
