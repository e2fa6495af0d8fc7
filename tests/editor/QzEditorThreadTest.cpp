// The editor open on a headless window, idling and drawing on this thread,
// while another thread processes audio and automates parameters as a host's
// audio thread does, and the user switches bands: the editor only stores
// what it is told, and the global cells show the plug-in's values at the end.
#include "CFrame.h"
#include "CHorizontalSlider.h"
#include "FakeHost.h"
#include "QzDrumSignal.h"
#include "QzHeadlessWindow.h"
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

} // namespace
