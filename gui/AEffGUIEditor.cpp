/*
 * Passes the host's editor calls on to the frame, which may be null, and keeps the display running
 * while a control tracks the mouse. Both idle and doIdleStuff consume updateFlag before letting
 * the frame draw, and inIdleStuff, set only in doIdleStuff, keeps either from starting inside such
 * a pass.
 */
#include "AEffGUIEditor.h"

#include "AudioEffectX.h"
#include "CFrame.h"

namespace
{
// The pause of one pass of a mouse-tracking loop.
constexpr int cTrackingPauseMilliseconds = 10;
} // namespace

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) {}

AEffGUIEditor::~AEffGUIEditor() = default;

bool AEffGUIEditor::getRect(ERect** result)
{
    *result = &rect;
    return true;
}

bool AEffGUIEditor::open(void* parentWindow)
{
    if (!QzNativeWindow::isAvailable())
        return false;
    return AEffEditor::open(parentWindow);
}

void AEffGUIEditor::close()
{
    AEffEditor::close();
}

void AEffGUIEditor::idle()
{
    if (inIdleStuff)
        return;
    // Reading and clearing are one atomic step, so a postUpdate that arrives while update runs
    // sets the flag again for the next pass.
    if (updateFlag.exchange(false))
        update();
    if (frame != nullptr)
        frame->idle();
}

void AEffGUIEditor::draw(ERect* /*rect*/)
{
    if (frame != nullptr)
        frame->setDirty(true);
}

void AEffGUIEditor::doIdleStuff()
{
    if (inIdleStuff)
        return;
    // Set before masterIdle, since the host may call idle from within it; that call then returns
    // at once.
    inIdleStuff = true;
    if (auto* host = dynamic_cast<AudioEffectX*>(effect))
        host->masterIdle();
    if (frame != nullptr)
    {
        if (updateFlag.exchange(false))
            update();
        frame->idle();
        if (QzNativeWindow* window = frame->getNativeWindow())
            window->waitForEvents(cTrackingPauseMilliseconds);
    }
    inIdleStuff = false;
}

bool AEffGUIEditor::beginEdit(VstInt32 index)
{
    // Null for an effect of another class; the answer is then false.
    auto* host = dynamic_cast<AudioEffectX*>(effect);
    return host != nullptr && host->beginEdit(index);
}

bool AEffGUIEditor::endEdit(VstInt32 index)
{
    auto* host = dynamic_cast<AudioEffectX*>(effect);
    return host != nullptr && host->endEdit(index);
}

bool AEffGUIEditor::onKeyDown(VstKeyCode& key)
{
    return frame != nullptr && frame->onKeyDown(key);
}

bool AEffGUIEditor::onKeyUp(VstKeyCode& key)
{
    return frame != nullptr && frame->onKeyUp(key);
}
