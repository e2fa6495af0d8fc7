// A small scene of views that the window tests put into a platform frame and
// into a headless one, to compare what each shows: a gradient background, a
// label, a value display and a slider with tag cSceneSliderTag.
#pragma once

#include "CBitmap.h"
#include "CFrame.h"
#include "CHorizontalSlider.h"
#include "CParamDisplay.h"
#include "QzTestEditor.h"
#include "QzTextLink.h"

#include <vector>

constexpr int cSceneWidth = 240;
constexpr int cSceneHeight = 60;
constexpr long cSceneSliderTag = 3;

// Keeps the reported values in order, so a test can check both how many changes came and what they
// were.
struct QzRecordingListener : CControlListener
{
    void valueChanged(CDrawContext*, CControl* control) override
    {
        values.push_back(control->getValue());
    }
    std::vector<float> values;
};

inline CHorizontalSlider* buildTestScene(CFrame* frame, CControlListener* listener)
{
    // Red rises with x, reaching 127 at x = 120, and green with y up to 59 * 4 = 236, so neither
    // overflows its byte. Nearly every spot has a colour of its own, which makes a shifted or
    // wrongly restored background show up in a comparison.
    auto* background = new CBitmap(cSceneWidth, cSceneHeight);
    for (int y = 0; y < cSceneHeight; ++y)
        for (int x = 0; x < cSceneWidth; ++x)
            background->getSurface().at(x, y) = 0xFF000000u |
                                                uint32_t((x * 255 / cSceneWidth) << 16) |
                                                uint32_t((y * 4) << 8) | 0x80u;
    frame->setBackground(background);
    auto* handle = new CBitmap(6, 12, kBlackCColor);
    auto* track = new CBitmap(180, 12, kGreyCColor);
    auto* label = new QzTextLink(CRect(9, 8, 10, 20), "Filter1Cutoff (Hz)  ", kNormalFontSmaller,
                                 kBlackCColor, kBoldFace, kLeftText, true);
    auto* display = new CParamDisplay(CRect(145, 9, 190, 20), background, 0);
    display->setFont(kNormalFontVerySmall);
    display->setFontColor(kBlackCColor);
    display->setHoriAlign(kRightText);
    // The offset equals the display's own corner, so it paints the piece of the gradient that lies
    // beneath it.
    display->setBackOffset(CPoint(145, 9));
    auto* slider = new CHorizontalSlider(CRect(10, 20, 190, 32), listener, cSceneSliderTag, 10, 184,
                                         handle, track, CPoint(0, 0), kLeft);
    slider->setTransparency(true);
    slider->setDefaultValue(0.5f);
    frame->addView(label);
    frame->addView(display);
    frame->addView(slider);
    // Gives up this function's own references, and only after the frame and the views have been
    // handed the bitmaps.
    background->forget();
    handle->forget();
    track->forget();
    // The slider belongs to the frame, so the pointer is good only while the frame lives.
    return slider;
}

// The scene drawn headlessly with the slider at the value.
inline QzPixelSurface headlessTestScene(float sliderValue)
{
    // No FakeHost has to be installed for this: without a current host the callback answers 0.
    QzTestEffect effect;
    QzTestEditor editor(&effect, CRect(0, 0, cSceneWidth, cSceneHeight));
    QzHeadlessWindow* window = editor.openHeadless();
    QzRecordingListener listener;
    buildTestScene(editor.getFrame(), &listener)->setValue(sliderValue);
    editor.idle();
    // The screen is copied into the result before the editor's destructor closes the frame, which
    // owns the window.
    return window->getScreen();
}

// Returns -1 for surfaces of different size, so a size mismatch cannot pass for "no differences".
// Pixels are compared as whole words, alpha included.
inline int differingPixels(const QzPixelSurface& a, const QzPixelSurface& b)
{
    if (a.width != b.width || a.height != b.height)
        return -1;
    int count = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        count += a.pixels[i] != b.pixels[i];
    return count;
}
