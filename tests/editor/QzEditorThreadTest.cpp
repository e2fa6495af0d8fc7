// The editor on headless windows, idling, drawing, opening and closing on
// this thread, while another thread processes audio and automates
// parameters as a host's audio thread does, and the user switches bands and
// pages: the host's setParameter only marks what changed, every control is
// touched on this thread alone (ThreadSanitizer and AddressSanitizer see any
// slip), and the controls show the plug-in's values at the end.
#include "CFrame.h"
#include "CHorizontalSlider.h"
#include "FakeHost.h"
#include "QzDrumSignal.h"
#include "QzEnvelopeDisplay.h"
#include "QzFilterDisplay.h"
#include "QzHeadlessWindow.h"
#include "QzPage.h"
#include "QzTympora.h"
#include "QzTymporaEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{

double stressSeconds()
{
    const char* text = std::getenv("QZ_STRESS_SECONDS");
    const double seconds = text != nullptr ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : 1.0;
}

TEST(EditorThreads, AutomationAndProcessingWhileTheEditorDraws)
{
    FakeHost host;
    ScopedHost scoped(host);
    QzTympora plugin(FakeHost::callback, qzCreateTymporaEditor);
    auto* editor = static_cast<QzTymporaEditor*>(plugin.getEditorLink());
    QzHeadlessWindow* window = editor->openHeadless();
    ASSERT_NE(window, nullptr);
    plugin.resume();

    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::thread audioThread(
        [&]
        {
            constexpr int frames = 256;
            std::vector<float> in(frames), out0(frames), out1(frames);
            float* inputs[2] = {in.data(), in.data()};
            float* outputs[2] = {out0.data(), out1.data()};
            unsigned step = 0;
            while (!done.load())
            {
                for (int i = 0; i < frames; ++i)
                    in[i] = (step * frames + i) % 4410 < 40 ? 0.8f : 0.0f;
                // Automation of shown and hidden bands and of the globals.
                const VstInt32 index = static_cast<VstInt32>((step * 37) % par_NumOfParams);
                plugin.setParameter(index, static_cast<float>(step % 11) / 10.0f);
                plugin.processReplacing(inputs, outputs, frames);
                ++step;
                blocks.fetch_add(1);
            }
        });

    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<int>(stressSeconds() * 1000.0));
    int idles = 0;
    while (std::chrono::steady_clock::now() < end || blocks.load() < 100)
    {
        editor->idle();
        if (++idles % 50 == 0)
            editor->getFrame()->setDirty(true);
        // The user picks other bands now and then.
        if (idles % 120 == 0)
            editor->setFirstShownChannel((idles / 120) % 22);
    }
    done.store(true);
    audioThread.join();
    editor->idle();
    // The global cells are never re-bound: they show the last value stored.
    for (int j = 57; j < QzTymporaEditor::cNumOfGridCells; ++j)
        EXPECT_FLOAT_EQ(editor->getCellSlider(j)->getValue(),
                        plugin.getParameter(editor->getGridMapEntry(j)))
            << "cell " << j;
    EXPECT_GT(idles, 0);
    editor->close();
    plugin.suspend();
}

// Every control of the open editor shows the plug-in's current value.
void expectControlsShowThePlugin(QzTymporaEditor* editor, QzTympora& plugin)
{
    for (int j = 0; j < QzTymporaEditor::cNumOfGridCells; ++j)
        EXPECT_EQ(editor->getCellSlider(j)->getValue(),
                  plugin.getParameter(editor->getGridMapEntry(j)))
            << "cell " << j;
    const int first = editor->getFirstShownChannel();
    for (int i = 0; i < QzTymporaEditor::cNumOfShownChannels; ++i)
    {
        const int b = first + i;
        EXPECT_EQ(editor->getFilterDisplay(i)->getValueAt(0),
                  plugin.getParameter(par_FilterXCutoff + b));
        EXPECT_EQ(editor->getFilterDisplay(i)->getValueAt(3),
                  plugin.getParameter(par_FilterXType + b));
        EXPECT_EQ(editor->getEnvelopeDisplay(i)->getValueAt(0),
                  plugin.getParameter(par_TriggerXThreshold + b));
        EXPECT_EQ(editor->getEnvelopeDisplay(i)->getValueAt(2),
                  plugin.getParameter(par_TriggerXMinimumIOT + b));
    }
}

// A host that opens, idles and closes the editor over and over while its
// audio thread processes and automates the bands the editor shows.
TEST(EditorThreads, OpenIdleAndCloseWhileTheHostAutomatesTheShownBands)
{
    FakeHost host;
    ScopedHost scoped(host);
    QzTympora plugin(FakeHost::callback, qzCreateTymporaEditor);
    auto* editor = static_cast<QzTymporaEditor*>(plugin.getEditorLink());
    for (int b = 0; b < 6; ++b)
        plugin.setParameter(par_BandXState + b, 1.0f);
    plugin.resume();

    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::thread audioThread(
        [&]
        {
            constexpr int frames = 128;
            std::vector<float> in(frames), out0(frames), out1(frames);
            float* inputs[2] = {in.data(), in.data()};
            float* outputs[2] = {out0.data(), out1.data()};
            unsigned seed = 11;
            for (unsigned step = 0; !done.load(); ++step)
            {
                for (int i = 0; i < frames; ++i)
                    in[i] = (step * frames + i) % 2205 < 30 ? 0.7f : 0.0f;
                // Mostly the parameters of the bands shown (what the
                // editor's controls and displays carry), now and then any.
                for (int k = 0; k < 4; ++k)
                {
                    seed = seed * 1103515245u + 12345u;
                    const int kind = static_cast<int>(seed >> 16) % cNumOfBandParams;
                    const int band =
                        editor->getFirstShownChannel() + static_cast<int>(seed >> 24) % 3;
                    const VstInt32 index = k == 3
                                               ? static_cast<VstInt32>(seed >> 8) % par_NumOfParams
                                               : kind * cNumOfBands + band;
                    // Keep the shown bands on, so that they draw.
                    if (index / cNumOfBands == par_BandXState / cNumOfBands)
                        continue;
                    plugin.setParameter(index, static_cast<float>(seed >> 4 & 0xff) / 255.0f);
                }
                plugin.processReplacing(inputs, outputs, frames);
                blocks.fetch_add(1);
            }
        });

    // Half the stress time: every open builds the whole editor, which the
    // sanitizer builds make slow.
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<int>(stressSeconds() * 500.0));
    int opens = 0;
    while (std::chrono::steady_clock::now() < end || opens < 4)
    {
        QzHeadlessWindow* window = editor->openHeadless();
        ASSERT_NE(window, nullptr);
        ++opens;
        for (int i = 0; i < 6; ++i)
        {
            editor->idle();
            if (i == 2 && opens % 3 == 0)
                editor->setFirstShownChannel(opens / 3 % 4);
            // The title bar opens the help page; a click there returns.
            if (i == 3 && opens % 2 == 0)
                window->press(CPoint(100, 942), kLButton);
            if (i == 4 && opens % 4 == 0)
                window->press(CPoint(100, 300), kLButton);
        }
        // Closed now on either page.
        editor->close();
    }
    done.store(true);
    audioThread.join();
    EXPECT_GT(blocks.load(), 0);

    // Quiet now: a change while closed is shown at the next open, and the
    // controls show every value.
    plugin.setParameter(par_FilterXCutoff + editor->getFirstShownChannel(), 0.125f);
    plugin.setParameter(par_AudioOutputGain, 0.75f);
    ASSERT_NE(editor->openHeadless(), nullptr);
    expectControlsShowThePlugin(editor, plugin);
    editor->idle();
    expectControlsShowThePlugin(editor, plugin);
    editor->close();
    plugin.suspend();
}

} // namespace
