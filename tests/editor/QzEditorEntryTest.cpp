// Editing a cell's value from the keyboard and with the mouse wheel, on a
// headless window: a double click on the value opens the value field, keys
// come from the host (effEditKeyDown) or the window, and every applied value
// reaches the host as one edit gesture around one automated change. A value
// beyond the range says what it became for a moment; unreadable text keeps
// the field open with the text marked and the reason.
#include "CFrame.h"
#include "CHorizontalSlider.h"
#include "CParamDisplay.h"
#include "CTextEdit.h"
#include "FakeHost.h"
#include "QzHeadlessWindow.h"
#include "QzPage.h"
#include "QzParameterIndex.h"
#include "QzTextInk.h"
#include "QzTextLink.h"
#include "QzTympora.h"
#include "QzTymporaEditor.h"
#include "QzValueField.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using Editor = QzTymporaEditor;

class EditorEntryTest : public ::testing::Test
{
protected:
    EditorEntryTest() : scoped(host)
    {
        plugin = std::make_unique<QzTympora>(FakeHost::callback, qzCreateTymporaEditor);
        editor = static_cast<Editor*>(plugin->getEditorLink());
        window = editor->openHeadless();
        editor->getValueField().setClock([this] { return now; });
    }
    ~EditorEntryTest() override { editor->close(); }

    AEffect* effect() { return plugin->getAeffect(); }

    std::string shown(std::int32_t index)
    {
        char text[64] = {};
        plugin->getParameterDisplay(index, text);
        return text;
    }

    // The screen inside r.
    std::vector<uint32_t> pixelsIn(const CRect& r)
    {
        std::vector<uint32_t> pixels;
        const QzPixelSurface& screen = window->getScreen();
        for (CCoord y = r.top; y < r.bottom; ++y)
            for (CCoord x = r.left; x < r.right; ++x)
                pixels.push_back(screen.at(x, y));
        return pixels;
    }

    CPoint middleOf(const CView* view)
    {
        const CRect r = view->getViewSize();
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    void doubleClickValue(int cell)
    {
        const CPoint at = middleOf(editor->getCellDisplay(cell));
        window->press(at, kLButton);
        window->press(at, kLButton | kDoubleClick);
    }

    // A key through the host's dispatcher, down and up; the down's answer.
    VstIntPtr hostKey(VstInt32 character, VstIntPtr virt = 0)
    {
        const VstIntPtr used =
            effect()->dispatcher(effect(), effEditKeyDown, character, virt, nullptr, 0.0f);
        effect()->dispatcher(effect(), effEditKeyUp, character, virt, nullptr, 0.0f);
        return used;
    }

    void hostType(const std::string& text)
    {
        for (char c : text)
            hostKey(static_cast<unsigned char>(c));
    }

    void clearHost()
    {
        host.editGestures.clear();
        host.automated.clear();
        host.gesturesBeforeAutomated.clear();
    }

    // Exactly one gesture for index with one change inside it.
    void expectOneGesture(std::int32_t index)
    {
        EXPECT_EQ(host.editGestures, (std::vector<int>{index, -(index + 1)}));
        ASSERT_EQ(host.automated.size(), 1u);
        EXPECT_EQ(host.automated[0].first, index);
        EXPECT_FLOAT_EQ(host.automated[0].second, plugin->getParameter(index));
        EXPECT_EQ(host.gesturesBeforeAutomated, (std::vector<size_t>{1}));
    }

    FakeHost host;
    ScopedHost scoped;
    std::unique_ptr<QzTympora> plugin;
    Editor* editor = nullptr;
    QzHeadlessWindow* window = nullptr;
    // The value field's clock, in seconds.
    double now = 100.0;
};

struct TypedCase
{
    const char* name;
    int cell;
    std::int32_t index;
    const char* typed;
    const char* shownAfter;
    bool fromHost; // the host's effEditKeyDown, else the window's own keys
    // What the field says for a moment afterwards; empty for nothing.
    const char* notice;
};

class TypedValueTest : public EditorEntryTest, public ::testing::WithParamInterface<TypedCase>
{
};

TEST_P(TypedValueTest, EnterAppliesTheTypedValueAsOneGesture)
{
    const TypedCase& c = GetParam();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(editor->getGridMapEntry(c.cell), c.index);
    doubleClickValue(c.cell);
    ASSERT_EQ(editor->getValueEntryCell(), c.cell);
    EXPECT_TRUE(window->hasKeyboardFocus());
    // Over the cell's slider: its label and value stay in view.
    const CRect field = editor->getValueEntry()->getViewSize();
    EXPECT_EQ(field, editor->getCellSlider(c.cell)->getViewSize());
    const QzTextLink* label = editor->getCellLabel(c.cell);
    const CRect labelInk = qzTextInk(label->getText().c_str(), label->getFont(),
                                     label->getFontFace(), label->getViewSize(), kLeftText, nullptr,
                                     window->getScreen().width, window->getScreen().height);
    EXPECT_FALSE(qzIntersects(field, labelInk));
    EXPECT_FALSE(qzIntersects(field, editor->getCellDisplay(c.cell)->getViewSize()));
    // The field starts with the value text, which the first key replaces.
    EXPECT_EQ(editor->getValueEntry()->getText(), shown(c.index));
    clearHost();
    if (c.fromHost)
    {
        hostType(c.typed);
        EXPECT_EQ(hostKey(0, VKEY_RETURN), 1);
    }
    else
    {
        window->type(c.typed);
        EXPECT_TRUE(window->key(0, VKEY_ENTER));
    }
    EXPECT_EQ(shown(c.index), c.shownAfter);
    expectOneGesture(c.index);
    EXPECT_EQ(editor->getValueEntryCell(), -1);
    EXPECT_FALSE(window->hasKeyboardFocus());
    // The slider follows by the next idle.
    editor->idle();
    EXPECT_FLOAT_EQ(editor->getCellSlider(c.cell)->getValue(), plugin->getParameter(c.index));

    // A clamped value's note over the slider, for a moment; then the slider.
    const CRect slider = editor->getCellSlider(c.cell)->getViewSize();
    const std::string notice = c.notice;
    EXPECT_EQ(editor->getValueField().isShowingNotice(), !notice.empty());
    const std::vector<uint32_t> shownNow = pixelsIn(slider);
    if (!notice.empty())
    {
        EXPECT_EQ(editor->getValueEntry()->getText(), notice);
        EXPECT_EQ(editor->getValueEntry()->getViewSize(), slider);
        // It takes neither keys nor clicks.
        EXPECT_EQ(hostKey('5'), 0);
        EXPECT_TRUE(editor->getValueEntry()->getMouseableArea().isEmpty());
        now += QzValueField::cNoticeSeconds * 0.9;
        editor->idle();
        EXPECT_TRUE(editor->getValueField().isShowingNotice());
    }
    now += QzValueField::cNoticeSeconds;
    editor->idle();
    EXPECT_FALSE(editor->getValueField().isShowingNotice());
    EXPECT_TRUE(editor->getValueEntry()->getViewSize().isEmpty());
    EXPECT_EQ(pixelsIn(slider) != shownNow, !notice.empty()) << "the note drawn and gone";
}

INSTANTIATE_TEST_SUITE_P(
    Cells, TypedValueTest,
    ::testing::Values(
        TypedCase{"CutoffWithUnit", 3, par_FilterXCutoff, "120Hz", "120.000", true, ""},
        TypedCase{"CutoffPlainNumber", 3, par_FilterXCutoff, "120", "120.000", false, ""},
        TypedCase{"CutoffInKilohertz", 3, par_FilterXCutoff, "7kHz", "7000.000", true, ""},
        TypedCase{"CutoffBeyondTheRangeIsClamped", 3, par_FilterXCutoff, "99999Hz", "20000.000",
                  false, "clamped to 20000.000 Hz"},
        TypedCase{"ThresholdBelowTheRangeIsClamped", 18, par_TriggerXThreshold, "-62dB", "-48.000",
                  true, "clamped to -48.000 dB"},
        TypedCase{"NoteNumberAboveTheRangeIsClamped", 27, par_DrumXMIDINoteNumber, "200", "127",
                  false, "clamped to 127"},
        TypedCase{"ThresholdInDecibels", 18, par_TriggerXThreshold, "-18dB", "-18.000", true, ""},
        TypedCase{"AttackInMilliseconds", 12, par_EnvFollowerXAttack, "5ms", "0.005", false, ""},
        TypedCase{"FilterTypeByItsText", 0, par_FilterXType, "high pass", "High pass", true, ""},
        TypedCase{"NoteNumber", 27, par_DrumXMIDINoteNumber, "36", "36", false, ""},
        TypedCase{"InputGainMuted", 87, par_AudioInputGain, "-oo", "-oo", true, ""},
        TypedCase{"RetriggerFallInItsUnit", 57, par_RetriggerXFall, "120", "120.000", false, ""},
        TypedCase{"CrosstalkGroupNumber", 71, par_CrosstalkXGroup + 2, "2", "2", true, ""},
        TypedCase{"RingTimeInMilliseconds", 78, par_RingXTime, "60ms", "0.060", false, ""},
        TypedCase{"RingNoteNumber", 86, par_RingXNote + 2, "44", "44", true, ""},
        TypedCase{"OutputModeOfTheSecondBandsColumn", 90, par_AudioOutputMode, "Through", "Through",
                  false, ""}),
    [](const ::testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

struct RefusedCase
{
    const char* name;
    bool emptyFirst; // Backspace before typing: the field's text goes
    const char* typed;
    VstIntPtr endKey;
    // Return on unreadable text keeps the field open, the text marked and
    // the reason at its end.
    const char* reason; // empty: the field closes
};

class RefusedValueTest : public EditorEntryTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(RefusedValueTest, LeavesTheParameterAsItWasAndTellsTheHostNothing)
{
    const RefusedCase& c = GetParam();
    ASSERT_NE(window, nullptr);
    const float before = plugin->getParameter(par_FilterXCutoff);
    doubleClickValue(3);
    clearHost();
    if (c.emptyFirst)
        hostKey(0, VKEY_BACK);
    hostType(c.typed);
    EXPECT_EQ(hostKey(0, c.endKey), 1);
    EXPECT_FLOAT_EQ(plugin->getParameter(par_FilterXCutoff), before);
    EXPECT_TRUE(host.editGestures.empty());
    EXPECT_TRUE(host.automated.empty());
    const std::string reason = c.reason;
    EXPECT_EQ(editor->getValueEntryCell(), reason.empty() ? -1 : 3);
    EXPECT_EQ(window->hasKeyboardFocus(), !reason.empty());
    EXPECT_FALSE(editor->getValueField().isShowingNotice());
    if (reason.empty())
        return;
    const CTextEdit* field = editor->getValueEntry();
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(field->getText(), c.typed);
    EXPECT_TRUE(field->isSelected());
    EXPECT_EQ(field->getNote(), reason);
    // The reason is drawn: gone with the next key, the field looks otherwise.
    editor->idle();
    const std::vector<uint32_t> withReason = pixelsIn(field->getViewSize());
    hostType("5");
    EXPECT_EQ(field->getText(), "5");
    EXPECT_EQ(field->getNote(), "");
    editor->idle();
    EXPECT_NE(pixelsIn(field->getViewSize()), withReason);
    // The value typed after it is taken as any other.
    hostType("00Hz");
    EXPECT_EQ(hostKey(0, VKEY_RETURN), 1);
    EXPECT_EQ(shown(par_FilterXCutoff), "500.000");
    expectOneGesture(par_FilterXCutoff);
    EXPECT_EQ(editor->getValueEntryCell(), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedValueTest,
    ::testing::Values(RefusedCase{"Unreadable", false, "abc", VKEY_RETURN, "not a number in Hz"},
                      RefusedCase{"UnreadableWord", false, "sharp", VKEY_RETURN,
                                  "not a number in Hz"},
                      RefusedCase{"WrongUnit", false, "-6dB", VKEY_RETURN, "give it in Hz"},
                      RefusedCase{"Emptied", true, "", VKEY_RETURN, ""},
                      RefusedCase{"EnteredAsItWas", false, "", VKEY_RETURN, ""},
                      RefusedCase{"EscapeCancelsAReadableValue", false, "500Hz", VKEY_ESCAPE, ""},
                      RefusedCase{"EscapeCancelsAnUnreadableValue", false, "abc", VKEY_ESCAPE, ""}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST_F(EditorEntryTest, AClickElsewhereCancelsAndKeysGoBackToTheHost)
{
    ASSERT_NE(window, nullptr);
    // Without a field the editor uses no key.
    EXPECT_EQ(hostKey('5'), 0);
    const float before = plugin->getParameter(par_FilterXCutoff);
    doubleClickValue(3);
    hostType("500");
    clearHost();
    // A right click on the title bar (which opens nothing): the field
    // closes.
    window->press(CPoint(20, 942), kRButton);
    EXPECT_EQ(editor->getValueEntryCell(), -1);
    EXPECT_FALSE(window->hasKeyboardFocus());
    EXPECT_EQ(hostKey(0, VKEY_RETURN), 0);
    EXPECT_FLOAT_EQ(plugin->getParameter(par_FilterXCutoff), before);
    EXPECT_TRUE(host.automated.empty());
    // A single click on a value opens nothing.
    window->press(middleOf(editor->getCellDisplay(3)), kLButton);
    EXPECT_EQ(editor->getValueEntryCell(), -1);
    // Opening the help page with a field open closes it unapplied as well.
    doubleClickValue(3);
    hostType("500");
    window->press(CPoint(20, 942), kLButton);
    EXPECT_TRUE(editor->getHelpPage()->isShown());
    EXPECT_EQ(editor->getValueEntryCell(), -1);
    EXPECT_EQ(hostKey(0, VKEY_RETURN), 0);
    EXPECT_FLOAT_EQ(plugin->getParameter(par_FilterXCutoff), before);
    EXPECT_TRUE(host.automated.empty());
}

TEST_F(EditorEntryTest, BackspaceEditsTheTextAndClosingTheEditorDropsTheField)
{
    ASSERT_NE(window, nullptr);
    doubleClickValue(18);
    hostType("-12");
    hostKey(0, VKEY_BACK);
    hostType("8dB");
    EXPECT_EQ(editor->getValueEntry()->getText(), "-18dB");
    editor->close();
    EXPECT_EQ(editor->getValueEntry(), nullptr);
    EXPECT_EQ(hostKey(0, VKEY_RETURN), 0);
    EXPECT_EQ(shown(par_TriggerXThreshold), "-6.000");
    window = editor->openHeadless();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(editor->getValueEntryCell(), -1);
}

struct WheelCase
{
    const char* name;
    int cell;
    std::int32_t index;
    bool onValue; // over the value display, else over the slider
    float notches;
    long modifiers;
    float normalisedChange; // expected change of the normalised value
};

class WheelTest : public EditorEntryTest, public ::testing::WithParamInterface<WheelCase>
{
};

TEST_P(WheelTest, OneNotchStepsTheValueAsOneGesture)
{
    const WheelCase& c = GetParam();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(editor->getGridMapEntry(c.cell), c.index);
    const float before = plugin->getParameter(c.index);
    clearHost();
    const CView* target = c.onValue ? static_cast<const CView*>(editor->getCellDisplay(c.cell))
                                    : editor->getCellSlider(c.cell);
    window->wheel(middleOf(target), c.notches, c.modifiers);
    EXPECT_NEAR(plugin->getParameter(c.index) - before, c.normalisedChange, 1e-5f);
    expectOneGesture(c.index);
}

// Cutoff: 0.01 of the range per notch, 0.001 with Shift. Note number (0 to
// 127, default 35) and MIDI channel (1 to 16, default 10): one note, one
// channel. Filter type (4 types): one type.
INSTANTIATE_TEST_SUITE_P(
    Cells, WheelTest,
    ::testing::Values(
        WheelCase{"CutoffSliderUp", 3, par_FilterXCutoff, false, 1.0f, 0, 0.01f},
        WheelCase{"CutoffValueDown", 3, par_FilterXCutoff, true, -1.0f, 0, -0.01f},
        WheelCase{"CutoffFinerWithShift", 3, par_FilterXCutoff, false, 1.0f, kShift, 0.001f},
        WheelCase{"NoteNumberOneNote", 27, par_DrumXMIDINoteNumber, false, 1.0f, 0, 1.0f / 127.0f},
        WheelCase{"NoteNumberOneNoteAlsoWithShift", 27, par_DrumXMIDINoteNumber, true, -1.0f,
                  kShift, -1.0f / 127.0f},
        WheelCase{"MidiChannelOneChannel", 30, 10 * 24, false, 1.0f, 0, 1.0f / 15.0f},
        WheelCase{"FilterTypeOneType", 0, par_FilterXType, false, 1.0f, 0, 1.0f / 3.0f}),
    [](const ::testing::TestParamInfo<WheelCase>& info) { return std::string(info.param.name); });

TEST_F(EditorEntryTest, WheelAtAnEndOfTheRangeOrOverTheChannelCellTellsTheHostNothing)
{
    ASSERT_NE(window, nullptr);
    clearHost();
    // The filter type starts at its minimum (low pass).
    window->wheel(middleOf(editor->getCellSlider(0)), -1.0f);
    EXPECT_TRUE(host.editGestures.empty());
    EXPECT_TRUE(host.automated.empty());
    // The channel slider steps one band and has no host parameter.
    window->wheel(middleOf(editor->getChannelSlider()), 1.0f);
    EXPECT_EQ(editor->getFirstShownChannel(), 1);
    EXPECT_TRUE(host.editGestures.empty());
    EXPECT_TRUE(host.automated.empty());
    // Nothing but a cell uses the wheel.
    window->wheel(CPoint(100, 40), 1.0f);
    EXPECT_TRUE(host.automated.empty());
}

} // namespace
