// The stock slider, value display and text field in a headless frame:
// dragging, fine dragging, resetting to the default, edit gestures, drawing,
// and an entry the listener lets go on with a note.
#include "CBitmap.h"
#include "CHorizontalSlider.h"
#include "CParamDisplay.h"
#include "CTextEdit.h"
#include "QzTestEditor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

// Keeps the value and tag of every notification side by side, so the size of the vectors counts
// the calls and back() is the latest.
struct RecordingListener : CControlListener
{
    void valueChanged(CDrawContext*, CControl* control) override
    {
        values.push_back(control->getValue());
        tags.push_back(control->getTag());
    }
    std::vector<float> values;
    std::vector<long> tags;
};

// Fixture geometry that the expected numbers rest on: the handle is 6 pixels wide and its left
// edge travels from x = 10 (value 0) to x = 184 (value 1), so one pixel is 1/174 of the range.
class SliderTest : public testing::Test
{
protected:
    static constexpr long cTag = 5;

    // Relies on the declaration order of the members: host comes before scoped, and effect before
    // editor, because each second one refers to the first.
    SliderTest() : scoped(host), editor(&effect, CRect(0, 0, 200, 40))
    {
        window = editor.openHeadless();
        auto* background = new CBitmap(200, 40, kWhiteCColor);
        editor.getFrame()->setBackground(background);
        background->forget();
        handle = new CBitmap(6, 12, kBlackCColor);
        track = new CBitmap(180, 12, kGreyCColor);
        // The track's white middle line is transparent.
        for (int x = 0; x < 180; ++x)
            track->getSurface().at(x, 6) = 0xFFFFFFFFu;
        slider = new CHorizontalSlider(CRect(10, 10, 190, 22), &listener, cTag, 10, 184, handle,
                                       track, CPoint(0, 0), kLeft);
        // The slider goes on drawing with both bitmaps, so the fixture gives up its own references
        // only after the constructor has received them.
        handle->forget();
        track->forget();
        // Differs from the starting value 0, so a reset shows. Setting it does not move the
        // handle: the drag test still finds it at x = 10.
        slider->setDefaultValue(0.25f);
        editor.getFrame()->addView(slider);
        // Draws the first picture, handle at the left end, so a test can check that a later change
        // replaces it.
        editor.idle();
    }

    // The value a drag that grabbed the handle at grab pixels from its left
    // edge gives at mouse position x.
    static float valueAt(int x, int grab) { return (x - grab - 10) / 174.0f; }

    FakeHost host;
    ScopedHost scoped;
    QzTestEffect effect;
    QzTestEditor editor;
    QzHeadlessWindow* window;
    RecordingListener listener;
    CBitmap* handle;
    CBitmap* track;
    CHorizontalSlider* slider;
};

TEST_F(SliderTest, DragMovesTheValueAndIsOneEditGesture)
{
    // The press lands 2 pixels into the handle and changes nothing, so only the three moves
    // notify. The last one gives (120 - 2 - 10) / 174, about 0.62, though y = 30 is already below
    // the slider.
    window->press(
        CPoint(12, 15), kLButton,
        {{CPoint(50, 15), kLButton}, {CPoint(100, 18), kLButton}, {CPoint(120, 30), kLButton}});
    ASSERT_FALSE(listener.values.empty());
    EXPECT_FLOAT_EQ(listener.values.back(), valueAt(120, 2));
    EXPECT_FLOAT_EQ(slider->getValue(), valueAt(120, 2));
    EXPECT_EQ(listener.values.size(), 3u) << "one notification per changed position";
    EXPECT_EQ(listener.tags.back(), cTag);
    // A gesture's begin is logged as the tag and its end as -(tag + 1), here 5 and -6; the added
    // one keeps the two apart even for tag 0.
    EXPECT_EQ(host.editGestures, (std::vector<int>{cTag, -(cTag + 1)}));

    // Dragging past the end stops at the bound.
    window->press(CPoint(125, 15), kLButton, {{CPoint(400, 15), kLButton}});
    EXPECT_FLOAT_EQ(slider->getValue(), 1.0f);
    EXPECT_EQ(host.editGestures.size(), 4u);
}

TEST_F(SliderTest, PressBesideTheHandleCentresItUnderTheMouse)
{
    // The handle covers x = 10 to 15, so 103 misses it. Centring puts its left edge at 103 - 3 =
    // 100, and the value at 90 / 174.
    window->press(CPoint(103, 15), kLButton);
    EXPECT_FLOAT_EQ(slider->getValue(), valueAt(103, 3));
    const CRect h = slider->getHandleRect();
    EXPECT_EQ(h.left, 100);
    EXPECT_EQ(h, CRect(100, 10, 106, 22));
}

TEST_F(SliderTest, ShiftDragIsFinerByTheZoomFactor)
{
    // Half of the travel puts the handle's left edge at 10 + 87 = 97, a whole pixel, so no
    // rounding enters the result.
    slider->setValue(0.5f);
    slider->setZoomFactor(10.0f);
    const int x = slider->getHandleRect().left + 3;
    // Shift is held on the press and the move. The zoom factor stretches the travel to 1740
    // pixels, so 87 pixels add 0.05 instead of 0.5.
    window->press(CPoint(x, 15), kLButton | kShift, {{CPoint(x + 87, 15), kLButton | kShift}});
    EXPECT_NEAR(slider->getValue(), 0.5f + 87.0f / 1740.0f, 1e-6);
}

TEST_F(SliderTest, ControlClickResetsToTheDefaultWithoutAGesture)
{
    slider->setValue(0.9f);
    // Without Control this press would centre the handle at 150 and give 137 / 174, about 0.79, so
    // 0.25 can only come from the reset.
    window->press(CPoint(150, 15), kLButton | kControl);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.25f);
    ASSERT_EQ(listener.values.size(), 1u);
    EXPECT_TRUE(host.editGestures.empty());

    // The right button alone does nothing.
    window->press(CPoint(150, 15), kRButton);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.25f);
    EXPECT_EQ(listener.values.size(), 1u);
}

TEST_F(SliderTest, DrawsTrackAndHandleOverTheFrameBackgroundAtIdle)
{
    slider->setTransparency(true);
    slider->setValue(1.0f);
    // A reference to the live surface, so the same name shows the state before and after idle.
    // Until then (185, 12), inside the new handle's place, still shows the track.
    const QzPixelSurface& screen = window->getScreen();
    EXPECT_NE(screen.at(185, 12), 0xFF000000u) << "not drawn before idle";
    editor.idle();
    EXPECT_EQ(screen.at(184, 10), 0xFF000000u);
    EXPECT_EQ(screen.at(189, 21), 0xFF000000u);
    EXPECT_EQ(screen.at(100, 10), qzPixelOf(kGreyCColor));
    EXPECT_EQ(screen.at(100, 16), 0xFFFFFFFFu) << "the transparent line shows the background";
    EXPECT_EQ(screen.at(12, 12), qzPixelOf(kGreyCColor)) << "the old handle is gone";
}

// Cuts rather than rounds: 0.999 gives 99. The suffix comes in through userData and %s, so a
// percent sign in it is not read as a format.
void percentText(float value, char* text, void* userData)
{
    std::snprintf(text, 256, "%d%s", static_cast<int>(value * 100),
                  static_cast<const char*>(userData));
}

TEST(CParamDisplay, ShowsTheConvertersTextOverItsBackgroundPart)
{
    FakeHost host;
    ScopedHost scoped(host);
    QzTestEffect effect;
    QzTestEditor editor(&effect, CRect(0, 0, 100, 30));
    QzHeadlessWindow* window = editor.openHeadless();
    auto* background = new CBitmap(100, 30, kWhiteCColor);
    // Each pixel encodes its own position, x in green and y in blue, so any text pixel stands out
    // and a part copied from the wrong offset is noticed.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x)
            background->getSurface().at(x, y) = 0xFF000000u | uint32_t(x << 8) | uint32_t(y);
    editor.getFrame()->setBackground(background);
    auto* display = new CParamDisplay(CRect(50, 10, 95, 21), background, 0);
    // Only now, as the frame and the display both use the bitmap.
    background->forget();
    display->setFont(kNormalFontVerySmall);
    display->setFontColor(kBlackCColor);
    display->setHoriAlign(kRightText);
    // Equal to the display's own position, so its part of the bitmap continues the frame's
    // background without a seam.
    display->setBackOffset(CPoint(50, 10));
    display->setValue(0.25f);
    char text[32];
    display->getText(text, sizeof text);
    EXPECT_STREQ(text, "0.25");
    // Static and not const: the display hands this pointer back at each conversion, and the
    // parameter is a plain void*.
    static char unit[] = " %";
    display->setStringConvert(percentText, unit);
    display->getText(text, sizeof text);
    EXPECT_STREQ(text, "25 %");
    editor.getFrame()->addView(display);
    editor.idle();

    const QzPixelSurface& screen = window->getScreen();
    int ink = 0, rightmostInk = 0;
    for (int y = 10; y < 21; ++y)
        for (int x = 50; x < 95; ++x)
        {
            const uint32_t behind = 0xFF000000u | uint32_t(x << 8) | uint32_t(y);
            if (screen.at(x, y) != behind)
            {
                ++ink;
                rightmostInk = std::max(rightmostInk, x);
            }
        }
    EXPECT_GT(ink, 10);
    EXPECT_GE(rightmostInk, 90) << "right aligned";
    // Right alignment leaves this corner free of text. With the offset ignored it would show the
    // bitmap's pixel (0, 0), which is 0xFF000000.
    EXPECT_EQ(screen.at(50, 10), 0xFF000000u | (50u << 8) | 10u) << "background from its offset";
}

// A listener that refuses every entry: the entry goes on with a note.
struct RefusingListener : CControlListener
{
    void valueChanged(CDrawContext*, CControl* control) override
    {
        auto* field = static_cast<CTextEdit*>(control);
        // Recorded before resumeEditing, which sets the outcome back to kNotEnded. The cast holds
        // because this listener is only given to text fields.
        outcomes.push_back(field->getOutcome());
        // A cancelled entry is recorded but not resumed, so Escape can still end the editing.
        if (field->getOutcome() == CTextEdit::kEntered)
        {
            field->resumeEditing();
            field->setNote("no");
        }
    }
    std::vector<CTextEdit::Outcome> outcomes;
};

TEST(CTextEdit, AnEntryTheListenerRefusesGoesOnMarkedWithItsNoteUntilTheNextKey)
{
    FakeHost host;
    ScopedHost scoped(host);
    QzTestEffect effect;
    QzTestEditor editor(&effect, CRect(0, 0, 120, 20));
    QzHeadlessWindow* window = editor.openHeadless();
    RefusingListener listener;
    auto* field = new CTextEdit(CRect(0, 0, 120, 14), &listener, 1);
    editor.getFrame()->addView(field);
    field->setText("12");
    editor.getFrame()->setFocusView(field);
    // Reads the right end of the field, clear of the short text at the left, so the samples differ
    // only by the note.
    const auto inNoteArea = [&]
    {
        std::vector<uint32_t> pixels;
        for (int y = 2; y < 12; ++y)
            for (int x = 90; x < 118; ++x)
                pixels.push_back(window->getScreen().at(x, y));
        return pixels;
    };
    // The screen changes at idle, so each sample of the note area is taken after one.
    editor.idle();
    const std::vector<uint32_t> withoutNote = inNoteArea();

    EXPECT_TRUE(window->key(0, VKEY_RETURN));
    ASSERT_EQ(listener.outcomes, std::vector<CTextEdit::Outcome>{CTextEdit::kEntered});
    EXPECT_TRUE(field->isEditing());
    // The whole text is selected again, which is why the key 7 below gives "7" and not "127".
    EXPECT_TRUE(field->isSelected());
    EXPECT_EQ(field->getOutcome(), CTextEdit::kNotEnded);
    EXPECT_EQ(field->getText(), "12");
    EXPECT_EQ(field->getNote(), "no");
    editor.idle();
    EXPECT_NE(inNoteArea(), withoutNote) << "the note is drawn at the right end";

    // The marked text goes with the next key, and the note with it.
    EXPECT_TRUE(window->key('7'));
    EXPECT_EQ(field->getText(), "7");
    EXPECT_FALSE(field->isSelected());
    EXPECT_EQ(field->getNote(), "");
    editor.idle();
    EXPECT_EQ(inNoteArea(), withoutNote);

    // A new entry starts without a note; Escape still ends it.
    field->setNote("again");
    field->setText("3");
    EXPECT_EQ(field->getNote(), "");
    EXPECT_TRUE(window->key(0, VKEY_ESCAPE));
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(listener.outcomes.back(), CTextEdit::kCancelled);
}

} // namespace
