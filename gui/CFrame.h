// The frame: the top container, filling the editor's window. It owns the
// window's pixel surface and the draw context over it, draws dirty views at
// idle, dispatches mouse presses and passes edit gestures on to the editor
// (which tells the host).
// User-interface thread only.
#pragma once

#include "CDrawContext.h"
#include "CViewContainer.h"
#include "QzNativeWindow.h"

#include <memory>

class AEffGUIEditor;

class CFrame : public CViewContainer, private QzNativeWindowClient
{
public:
    // Opens a window of this platform in the host's parent window.
    CFrame(const CRect& size, void* systemWindow, AEffGUIEditor* editor);
    // Opens the given window (for example a QzHeadlessWindow) instead.
    CFrame(const CRect& size, std::unique_ptr<QzNativeWindow> window, void* systemWindow,
           AEffGUIEditor* editor);
    // Releases every view it lists and closes the window.
    ~CFrame() override;

    bool isOpen() const { return window != nullptr && window->isOpen(); }

    // Forgets the old background, remembers the new one.
    void setBackground(CBitmap* bitmap) override;
    // A view leaving the frame stops being its focus view first.
    void removeView(CView* view, bool withForget = true) override;
    void removeAll(bool withForget = true) override;

    // The view that takes the keys (null: none). The old one loses the focus
    // (looseFocus), the new one takes it (takeFocus); a press outside the
    // focus view takes the focus away before the press is handled.
    void setFocusView(CView* view);
    CView* getFocusView() const { return focusView; }
    // A key for the focus view (from the host through the editor, or from
    // the window); true when it was used.
    bool onKeyDown(VstKeyCode& key);
    bool onKeyUp(VstKeyCode& key);
    // true: the whole window is drawn again at the next idle.
    void setDirty(bool dirty = true) override;

    // Handles pending window events (QzNativeWindow::processEvents), draws
    // what is dirty and shows it.
    void idle();
    // The editor's idle work (which includes idle); called in every
    // mouse-tracking loop.
    void doIdleStuff();

    // A user's edit of parameter index starts or ends: to the editor, which
    // tells the host (audioMasterBeginEdit, audioMasterEndEdit).
    bool beginEdit(long index);
    bool endEdit(long index);

    // The window's buttons and modifiers, with kDoubleClick while the
    // second press of a double click is handled.
    long getMouseButtons();
    void getMouseLocation(CPoint& where);

    AEffGUIEditor* getEditor() const { return editor; }
    CDrawContext* getDrawContext() { return &context; }
    const QzPixelSurface& getSurface() const { return surface; }
    QzNativeWindow* getNativeWindow() const { return window.get(); }
    void* getSystemWindow() const { return systemWindow; }
    bool isTrackingMouse() const { return trackingMouse; }

    // Draws everything into the surface now (without showing it).
    void drawAll();

private:
    void onExpose(const CRect& area) override;
    void onMouseDown(const CPoint& where, bool doubleClick) override;
    void onMouseWheel(const CPoint& where, float distance, long modifiers) override;
    bool onKey(VstKeyCode& key, bool down) override;
    void redrawDirty();
    void showDrawn();

    std::unique_ptr<QzNativeWindow> window;
    void* systemWindow;
    AEffGUIEditor* editor;
    QzPixelSurface surface;
    CDrawContext context;
    bool trackingMouse = false;
    bool doubleClickPress = false;
    CView* focusView = nullptr;
};
