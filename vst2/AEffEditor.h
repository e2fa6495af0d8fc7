// Base of a plug-in editor as the host interface reaches it: the host asks
// for the window size, opens the editor in a parent window of its own, sends
// idle calls while it is open, and closes it.
// All calls happen on the host's user-interface thread.
#pragma once

#include "VstTypes.h"

class AudioEffect;

class AEffEditor
{
public:
    explicit AEffEditor(AudioEffect* effect) : effect(effect) {}
    virtual ~AEffEditor() = default;

    virtual bool getRect(ERect** rect)
    {
        *rect = nullptr;
        return false;
    }
    virtual bool open(void* parentWindow)
    {
        systemWindow = parentWindow;
        return true;
    }
    virtual void close() { systemWindow = nullptr; }
    virtual void idle() {}
    // A key the host passes on (effEditKeyDown, effEditKeyUp); true when the
    // editor used it, so that the host does not act on it as well.
    virtual bool onKeyDown(VstKeyCode& /*key*/) { return false; }
    virtual bool onKeyUp(VstKeyCode& /*key*/) { return false; }

    AudioEffect* getEffect() const { return effect; }

protected:
    AudioEffect* effect;
    void* systemWindow = nullptr;
};
