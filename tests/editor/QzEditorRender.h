// The editor's main page of a fresh plug-in at the sample rate, rendered
// headlessly: the picture the README shows (at 44100 Hz).
#pragma once

#include "CFrame.h"
#include "FakeHost.h"
#include "QzHeadlessWindow.h"
#include "QzTympora.h"
#include "QzTymporaEditor.h"

inline QzPixelSurface renderEditorMainPage(float sampleRate = 44100.0f)
{
    FakeHost host;
    ScopedHost scoped(host);
    QzTympora plugin(FakeHost::callback, qzCreateTymporaEditor);
    plugin.setSampleRate(sampleRate);
    auto* editor = static_cast<QzTymporaEditor*>(plugin.getEditorLink());
    QzHeadlessWindow* window = editor->openHeadless();
    if (window == nullptr)
        return QzPixelSurface();
    editor->idle();
    QzPixelSurface screen = window->getScreen();
    editor->close();
    return screen;
}
