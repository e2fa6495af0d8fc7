// A toolkit editor for tests: a plain AudioEffectX whose host is FakeHost,
// and an editor that opens a frame of a given size either on a headless
// window or on the platform's window inside a parent window.
#pragma once

#include "AEffGUIEditor.h"
#include "AudioEffectX.h"
#include "CBitmap.h"
#include "CFrame.h"
#include "FakeHost.h"
#include "QzHeadlessWindow.h"

#include <memory>
#include <ostream>

// Readable rectangles and points in test messages.
inline std::ostream& operator<<(std::ostream& out, const CRect& r)
{
    return out << '(' << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ')';
}
inline std::ostream& operator<<(std::ostream& out, const CPoint& p)
{
    return out << '(' << p.x << ", " << p.y << ')';
}

class QzTestEffect : public AudioEffectX
{
public:
    QzTestEffect() : AudioEffectX(FakeHost::callback, 1, 8) {}
};

class QzTestEditor : public AEffGUIEditor
{
public:
    QzTestEditor(AudioEffect* effect, const CRect& size) : AEffGUIEditor(effect)
    {
        rect.left = 0;
        rect.top = 0;
        rect.right = static_cast<VstInt16>(size.width());
        rect.bottom = static_cast<VstInt16>(size.height());
    }
    ~QzTestEditor() override { close(); }

    // A frame on the platform's window in the parent window.
    bool open(void* parentWindow) override
    {
        if (!AEffGUIEditor::open(parentWindow))
            return false;
        frame = new CFrame(size(), parentWindow, this);
        return frame->isOpen();
    }
    // A frame on a headless window; returns the window.
    QzHeadlessWindow* openHeadless()
    {
        auto window = std::make_unique<QzHeadlessWindow>();
        QzHeadlessWindow* headless = window.get();
        frame = new CFrame(size(), std::move(window), nullptr, this);
        return headless;
    }
    void close() override
    {
        delete frame;
        frame = nullptr;
        AEffGUIEditor::close();
    }

private:
    CRect size() const { return CRect(0, 0, rect.right, rect.bottom); }
};
