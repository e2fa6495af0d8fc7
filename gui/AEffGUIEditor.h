// Base of an editor built on the toolkit: answers the host's editor calls
// (size, open, close, idle) and carries the frame. A derived editor creates
// its frame in open, after this base's open succeeded, and deletes it in
// close. Edit gestures of the frame reach the host through beginEdit and
// endEdit, which a derived editor may override to translate control tags
// into parameter indices.
// User-interface thread, except setParameter and postUpdate, which may come
// from the thread on which the host sets parameters.
#pragma once

#include "AEffEditor.h"

#include <atomic>

class CFrame;

class AEffGUIEditor : public AEffEditor
{
public:
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override;

    bool getRect(ERect** rect) override;
    // False, and no window, when this machine cannot show one (on Linux: no
    // libX11 or no display).
    bool open(void* parentWindow) override;
    void close() override;
    // Unless the editor is inside its own idle work: runs update when
    // postUpdate asked for it, then lets the frame redraw what is dirty.
    void idle() override;

    virtual void update() {}
    virtual void postUpdate() { updateFlag = true; }
    virtual bool setKnobMode(int /*mode*/) { return false; }
    virtual bool onWheel(float /*distance*/) { return false; }
    // Keys the host passes on go to the frame's focus view.
    bool onKeyDown(VstKeyCode& key) override;
    bool onKeyUp(VstKeyCode& key) override;
    // A parameter changed. It may come from any thread: a derived editor
    // records it and updates its controls in idle, on its own thread.
    virtual void setParameter(VstInt32 /*index*/, float /*value*/) {}
    // Redraws the whole window at the next idle.
    virtual void draw(ERect* rect);
    // Called in every mouse-tracking loop: lets the host idle, redraws dirty
    // views and pauses briefly, so that a drag does not spin.
    virtual void doIdleStuff();

    // Tell the host that the user starts or ends an edit of parameter index.
    virtual bool beginEdit(VstInt32 index);
    virtual bool endEdit(VstInt32 index);

    CFrame* getFrame() const { return frame; }

protected:
    ERect rect{};
    CFrame* frame = nullptr;
    std::atomic<bool> updateFlag{false};
    bool inIdleStuff = false;
};
