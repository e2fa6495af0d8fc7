// The editor of a real plug-in on a headless window: its bindings, open and
// close, the channel cell, the help page, host automation and user edits.
#include "QzTymporaEditor.h"
#include "CBitmap.h"
#include "CFrame.h"
#include "CHorizontalSlider.h"
#include "CParamDisplay.h"
#include "FakeHost.h"
#include "QzEnvelopeDisplay.h"
#include "QzFilterDisplay.h"
#include "QzHeadlessWindow.h"
#include "QzHotSpot.h"
#include "QzPage.h"
#include "QzTestEditor.h"
#include "QzTestScene.h"
#include "QzTextLink.h"
#include "QzTympora.h"
#include "QzVersion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace
{

using Editor = QzTymporaEditor;

// A real plug-in, its editor and a recording fake host are built afresh for each test and driven
// from three sides: calls the host makes, mouse input on a headless window, and direct calls on
// the editor. A host change only marks a parameter, and the next idle carries it to the controls;
// a user edit goes through the editor to the plug-in and is logged by the host. Tests therefore
// call idle between a host change and the check of a control. Opening builds the controls from the
// plug-in's current values, closing removes them, and the first shown band outlives both.
class EditorTest : public ::testing::Test
{
protected:
    // Ties the host to the scope before the plug-in exists, since the plug-in is given the host's
    // callback in the body below.
    EditorTest() : scoped(host)
    {
        plugin = std::make_unique<QzTympora>(FakeHost::callback, qzCreateTymporaEditor);
        editor = static_cast<Editor*>(plugin->getEditorLink());
    }

    // The buffer starts uninitialised and becomes a string up to its first zero byte, so getText
    // has to terminate what it writes, even for an empty text.
    std::string displayText(CParamDisplay* display)
    {
        char text[256];
        display->getText(text, sizeof(text));
        return text;
    }

    // A left-button drag on the slider from its left end to the given x.
    void dragSlider(CHorizontalSlider* slider, CCoord toX)
    {
        const CRect r = slider->getViewSize();
        // Two pixels from the left edge meets the handle only while the slider's value is near 0;
        // with a larger value the press would land beside the handle and not start from it.
        const CPoint from(r.left + 2, r.top + 5), to(toX, r.top + 5);
        // The target is given twice, both times with the left button still held, so the drag ends
        // at toX and not at the starting point.
        window->press(from, kLButton, {{to, kLButton}, {to, kLButton}});
    }

    FakeHost host;
    // Members are destroyed in reverse order, so the plug-in goes first, while the host and its
    // scope still exist. Moving plugin above these two would break that.
    ScopedHost scoped;
    std::unique_ptr<QzTympora> plugin;
    // Borrowed from the plug-in and not deleted here; it must not be used once plugin has been
    // reset.
    Editor* editor = nullptr;
    // Null until a test opens the editor. Tests take the new pointer from each openHeadless and
    // don't use the old one after a close.
    QzHeadlessWindow* window = nullptr;
};

TEST_F(EditorTest, HostSeesAnEditorOfTheBackgroundsSize)
{
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(plugin->getAeffect()->flags & effFlagsHasEditor);
    ERect* r = nullptr;
    // The call goes through the C dispatcher as a host's would, without opening the editor: the
    // size has to be known before there is a window. A result of 1 means r was filled in.
    ASSERT_EQ(
        plugin->getAeffect()->dispatcher(plugin->getAeffect(), effEditGetRect, 0, 0, &r, 0.0f), 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->top, 0);
    EXPECT_EQ(r->left, 0);
    EXPECT_EQ(r->bottom, 960);
    EXPECT_EQ(r->right, 580);
}

TEST_F(EditorTest, ArtworkHasTheSizesTheLayoutIsComputedFrom)
{
    const struct
    {
        long id;
        long width, height;
    } bitmaps[] = {{101, 580, 960}, {102, 580, 960}, {103, 110, 80}, {104, 110, 80},
                   {106, 9, 9},     {107, 6, 12},    {108, 180, 12}, {109, 7, 7}};
    for (const auto& b : bitmaps)
    {
        // Each picture is loaded by its id alone, with no editor open. Positions in the layout
        // tests depend on these sizes: a cell slider is 180 wide and 12 high, as bitmap 108 is.
        CBitmap bitmap(b.id);
        EXPECT_EQ(bitmap.getWidth(), b.width) << "bitmap " << b.id;
        EXPECT_EQ(bitmap.getHeight(), b.height) << "bitmap " << b.id;
    }
}

struct GridCase
{
    std::int32_t firstShown;
    int cell;
    std::int32_t index;
};

// Adds a parameter to the fixture, so each GridCase runs as a test of its own with a new plug-in
// and editor.
class GridMapTest : public EditorTest, public ::testing::WithParamInterface<GridCase>
{
};

TEST_P(GridMapTest, CellShowsItsParameter)
{
    const GridCase& c = GetParam();
    // Returns false for the cases with channel 0, which is shown from the start, so the result is
    // not checked. No window is opened: the mapping has to hold while the editor is closed too.
    editor->setFirstShownChannel(c.firstShown);
    EXPECT_EQ(editor->getGridMapEntry(c.cell), c.index);
    // Three lookups have to agree: the grid map, the parameter the value text is bound to, and the
    // way back from a control's tag. If one lagged behind after a change of bands, a cell would
    // show one parameter and edit another.
    EXPECT_EQ(editor->getCellTextBinding(c.cell).index.load(), c.index);
    EXPECT_EQ(editor->parameterOfTag(Editor::tag_FirstGridCell + c.cell), c.index);
}

// Cells run three to a row, and a band row adds the first shown channel and the column to its
// base. With channel 21, cell 3 is row 1, column 0: 24 + 21 + 0 = 45. Rows don't simply follow the
// parameter order: cell 48 starts at 408 and the next row, cell 51, at 384. Cells 87 to 91 hold
// the globals 456 to 460 whatever the channel, with 460 placed before 458.
INSTANTIATE_TEST_SUITE_P(
    Cells, GridMapTest,
    ::testing::Values(GridCase{0, 0, 0}, GridCase{0, 1, 1}, GridCase{0, 2, 2}, GridCase{0, 3, 24},
                      GridCase{0, 48, 408}, GridCase{0, 51, 384}, GridCase{0, 57, 463},
                      GridCase{0, 60, 487}, GridCase{0, 77, 609}, GridCase{0, 78, 631},
                      GridCase{0, 86, 681}, GridCase{0, 87, 456}, GridCase{0, 88, 457},
                      GridCase{0, 89, 460}, GridCase{0, 90, 458}, GridCase{0, 91, 459},
                      GridCase{21, 0, 21}, GridCase{21, 2, 23}, GridCase{21, 3, 45},
                      GridCase{21, 48, 429}, GridCase{21, 51, 405}, GridCase{21, 56, 455},
                      GridCase{21, 59, 486}, GridCase{21, 75, 628}, GridCase{21, 84, 700},
                      GridCase{21, 87, 456}, GridCase{21, 91, 459}),
    [](const ::testing::TestParamInfo<GridCase>& info)
    {
        // Test names must be unique and made of letters, digits and underscores, hence the plain
        // words between the numbers.
        return "Channel" + std::to_string(info.param.firstShown) + "Cell" +
               std::to_string(info.param.cell);
    });

TEST_F(EditorTest, DisplayTagsFollowTheShownBandsAndTheRestHaveNoParameter)
{
    for (std::int32_t c : {0, 1, 7, 21})
    {
        // 21 is the last useful start, as three strips then show bands 21, 22 and 23 of 24,
        // counted from 0.
        editor->setFirstShownChannel(c);
        for (int strip = 0; strip < 3; ++strip)
        {
            // Parameters of one kind lie 24 apart from those of the next, one for each band. At c
            // = 7, strip 2 has type 9, cutoff 33, Q 57 and gain 81.
            EXPECT_EQ(editor->parameterOfTag(Editor::tag_FilterType + strip), c + strip);
            EXPECT_EQ(editor->parameterOfTag(Editor::tag_FilterCutoff + strip), 24 + c + strip);
            EXPECT_EQ(editor->parameterOfTag(Editor::tag_FilterQ + strip), 48 + c + strip);
            EXPECT_EQ(editor->parameterOfTag(Editor::tag_FilterGain + strip), 72 + c + strip);
            EXPECT_EQ(editor->parameterOfTag(Editor::tag_TriggerThreshold + strip),
                      144 + c + strip);
            EXPECT_EQ(editor->parameterOfTag(Editor::tag_TriggerHysteresis + strip),
                      168 + c + strip);
            EXPECT_EQ(editor->parameterOfTag(Editor::tag_TriggerMinimumIOT + strip),
                      192 + c + strip);
        }
        // Tags without a parameter, negative and far too large ones included, give -1, whichever
        // bands are shown.
        for (std::int32_t tag : {21, 22, 23, 116, -1, 1000})
            EXPECT_EQ(editor->parameterOfTag(tag), -1) << "tag " << tag << " at " << c;
        // The globals have a cell at each of these channels, so the search must not return 92, its
        // answer for a parameter that no cell shows.
        for (std::int32_t index = 456; index <= 460; ++index)
            EXPECT_NE(editor->findShownParameter(index), 92) << index << " at " << c;
    }
}

TEST_F(EditorTest, FindShownParameterAtTheLastBands)
{
    editor->setFirstShownChannel(21);
    // Band index 23 stands in column 23 - 21 = 2 of the first row. Index 20 lies one band before
    // the shown ones, so it gets 92, one past the last cell, 91; indices outside the parameter
    // range get the same answer instead of an error.
    EXPECT_EQ(editor->findShownParameter(23), 2);
    EXPECT_EQ(editor->findShownParameter(20), 92);
    EXPECT_EQ(editor->findShownParameter(-1), 92);
    EXPECT_EQ(editor->findShownParameter(par_NumOfParams), 92);
    EXPECT_EQ(editor->findShownParameter(par_CrosstalkXWindow + 23), 77);
    EXPECT_EQ(editor->findShownParameter(par_RingXNote + 23), 86);
}

TEST_F(EditorTest, SettingTheSameChannelChangesNothingANewOneRebindsWhileClosed)
{
    // The return value tells whether the shown bands changed. False also means that the grid map
    // was left as it was.
    EXPECT_FALSE(editor->setFirstShownChannel(0));
    EXPECT_EQ(editor->getGridMapEntry(0), 0);
    EXPECT_TRUE(editor->setFirstShownChannel(5));
    EXPECT_EQ(editor->getGridMapEntry(0), 5);
    window = editor->openHeadless();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(editor->getFilterTitle(0)->getText(), "Filter6");
    EXPECT_EQ(editor->getTriggerTitle(2)->getText(), "Trigger8");
    EXPECT_EQ(editor->getCellLabel(0)->getText(), "Filter6Type  ");
    // The slider spreads the 22 possible channels over 0..1 in 21 steps, so channel 5 sits at
    // 5/21. Texts count bands from 1, which is why the display reads 6.
    EXPECT_FLOAT_EQ(editor->getChannelSlider()->getValue(), 5.0f / 21.0f);
    EXPECT_EQ(displayText(editor->getChannelDisplay()), "6");
}

TEST_F(EditorTest, OpenBuildsTheGridAndTheHelpPage)
{
    window = editor->openHeadless();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(editor->getMainPage(), nullptr);
    EXPECT_TRUE(editor->getMainPage()->isShown());
    EXPECT_FALSE(editor->getHelpPage()->isShown());
    // Cell geometry: cell 0 at (8, 173), cell 4 in row 1 column 1, the
    // channel cell at (390, 893).
    EXPECT_EQ(editor->getCellSlider(0)->getViewSize(), CRect(8, 185, 188, 197));
    // Value displays end with the slider and are as wide as the widest
    // value text needs ("Band pass" for a filter type); the channel cell's
    // keeps 45 pixels.
    EXPECT_EQ(editor->getCellDisplay(0)->getViewSize(), CRect(136, 174, 188, 185));
    EXPECT_EQ(editor->getChannelDisplay()->getViewSize(), CRect(525, 894, 570, 905));
    EXPECT_EQ(editor->getCellSlider(4)->getViewSize(), CRect(199, 209, 379, 221));
    EXPECT_EQ(editor->getCellSlider(91)->getViewSize(), CRect(199, 905, 379, 917));
    EXPECT_EQ(editor->getChannelSlider()->getViewSize(), CRect(390, 905, 570, 917));
    EXPECT_EQ(editor->getChannelSlider()->getTag(), Editor::tag_FirstShownChannel);
    EXPECT_EQ(editor->getShowHelpSpot()->getViewSize(), CRect(0, 924, 580, 960));
    // This area also covers the strip of the spot that opens the help page, so a click at the same
    // place can lead there and back. Which of the two reacts depends on the page shown.
    EXPECT_EQ(editor->getHideHelpSpot()->getViewSize(), CRect(0, 35, 580, 960));
    EXPECT_EQ(editor->getFilterTitle(1)->getViewSize().left, 199);
    EXPECT_EQ(editor->getTriggerTitle(2)->getViewSize().top, 89);
    // Labels: name, unit in parentheses where there is one, two spaces.
    EXPECT_EQ(editor->getCellLabel(0)->getText(), "Filter1Type  ");
    EXPECT_EQ(editor->getCellLabel(3)->getText(), "Filter1Cutoff (Hz)  ");
    EXPECT_EQ(editor->getChannelLabel()->getText(), "First shown channel");
    // Values and texts come from the plug-in.
    EXPECT_FLOAT_EQ(editor->getCellSlider(3)->getValue(), plugin->getParameter(24));
    char expected[64];
    plugin->getParameterDisplay(24, expected);
    EXPECT_EQ(displayText(editor->getCellDisplay(3)), expected);
    EXPECT_EQ(displayText(editor->getChannelDisplay()), "1");
    for (int j = 0; j < Editor::cNumOfGridCells; ++j)
        EXPECT_EQ(editor->getCellSlider(j)->getTag(), Editor::tag_FirstGridCell + j);
}

TEST_F(EditorTest, HelpTextsNameTheEffectVersionAndLinks)
{
    // Set before opening, because the texts and links checked below belong to the page that
    // opening builds.
    editor->setHelpAddresses("https://qztympora.test/", "author@qztympora.test");
    window = editor->openHeadless();
    ASSERT_NE(window, nullptr);
    char version[48] = {};
    gVersion.format(version);
    // The suffix depends on the build, so the same expectations hold for debug and release builds.
    const std::string versionText = std::string(version) + (isDebugBuild() ? " (debug)" : "");
    EXPECT_EQ(editor->getHelpText(0)->getText(), "QzTympora");
    EXPECT_EQ(editor->getHelpText(1)->getText(), versionText);
    EXPECT_EQ(editor->getHelpText(0)->getLink(), "");
    EXPECT_EQ(editor->getHelpText(2)->getLink(), editor->getHelpText(2)->getText());
    const std::string mail = editor->getHelpText(3)->getLink();
    // The mail link is put together from the address shown on the page, the effect's name and the
    // same version text as above, so a change to either text has to show up in the link as well.
    EXPECT_EQ(mail, "mailto:" + editor->getHelpText(3)->getText() + "?subject=QzTympora%20" +
                        versionText);
    if (!isDebugBuild())
    {
        EXPECT_EQ(versionText.find("debug"), std::string::npos);
    }
    EXPECT_EQ(editor->getHelpText(2)->getText(), "https://qztympora.test/");
    EXPECT_EQ(editor->getHelpText(3)->getText(), "author@qztympora.test");
    EXPECT_EQ(editor->getHelpText(2)->getViewSize().left, 217);
    EXPECT_EQ(editor->getHelpText(3)->getViewSize().top, 17);
}

TEST_F(EditorTest, WithoutAddressesTheHelpPageShowsAndLinksNone)
{
    editor->setHelpAddresses("", "");
    window = editor->openHeadless();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(editor->getHelpText(0)->getText(), "QzTympora");
    for (int i : {2, 3})
    {
        EXPECT_EQ(editor->getHelpText(i)->getText(), "") << i;
        EXPECT_EQ(editor->getHelpText(i)->getLink(), "") << i;
    }
}

TEST_F(EditorTest, OpenCloseAndOpenAgainRebuildsEverything)
{
    // The first shown channel is state of the editor and not of its window: it is set here once
    // and has to be in force again after the reopening below.
    editor->setFirstShownChannel(3);
    window = editor->openHeadless();
    ASSERT_NE(window, nullptr);
    editor->idle();
    // Only checked before the close; the control it points to does not outlive the open editor.
    CHorizontalSlider* firstSlider = editor->getCellSlider(0);
    ASSERT_NE(firstSlider, nullptr);
    // Closes the way a host does. The getters must then return null and not pointers to the
    // controls that are gone.
    plugin->getAeffect()->dispatcher(plugin->getAeffect(), effEditClose, 0, 0, nullptr, 0.0f);
    EXPECT_EQ(editor->getFrame(), nullptr);
    EXPECT_EQ(editor->getMainPage(), nullptr);
    EXPECT_EQ(editor->getCellSlider(0), nullptr);
    // Closed: host changes reach no control and set no flag.
    plugin->setParameter(3, 0.5f);
    plugin->setParameter(par_TriggerXThreshold + 3, 0.25f);
    // A host may still send idle with no window open, so both calls have to cope with having no
    // controls.
    editor->idle();
    editor->refreshDisplays();
    EXPECT_FALSE(editor->isUpdatePending());

    // Open shows them, before any idle.
    window = editor->openHeadless();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(editor->getMainPage()->isShown());
    EXPECT_EQ(editor->getFilterTitle(0)->getText(), "Filter4");
    EXPECT_FLOAT_EQ(editor->getCellSlider(0)->getValue(), plugin->getParameter(3));
    EXPECT_FLOAT_EQ(editor->getFilterDisplay(0)->getValueAt(3), plugin->getParameter(3));
    EXPECT_FLOAT_EQ(editor->getEnvelopeDisplay(0)->getValueAt(0),
                    plugin->getParameter(par_TriggerXThreshold + 3));
    // Opening already reads the current values, so no change made while closed may be left marked
    // for the first idle.
    for (std::int32_t index = 0; index < par_NumOfParams; ++index)
        EXPECT_FALSE(editor->isParameterPending(index)) << index;
    editor->idle();
    // Bitmaps were released and loaded again: the window shows them.
    EXPECT_EQ(differingPixels(window->getScreen(), editor->getFrame()->getSurface()), 0);
    // Equal pictures alone would prove little, as a window and a surface that are both black match
    // too. This pixel shows that something was drawn.
    EXPECT_NE(window->getScreen().at(300, 700), 0xFF000000u);
}

TEST_F(EditorTest, ClosingWithTheHelpPageShownReopensOnTheMainPage)
{
    window = editor->openHeadless();
    ASSERT_NE(window, nullptr);
    editor->idle();
    // The point lies in the strip at y 924..960 that opens the help page.
    window->press(CPoint(100, 942), kLButton);
    EXPECT_TRUE(editor->getHelpPage()->isShown());
    EXPECT_FALSE(editor->getMainPage()->isShown());
    // Host changes still reach the main page's controls.
    plugin->setParameter(456, 0.25f);
    editor->idle();
    EXPECT_FLOAT_EQ(editor->getCellSlider(87)->getValue(), plugin->getParameter(456));
    // A change of bands behind the help page re-binds the hidden controls.
    ASSERT_TRUE(editor->setFirstShownChannel(9));
    EXPECT_EQ(editor->getFilterTitle(0)->getText(), "Filter10");
    plugin->setParameter(par_FilterXCutoff + 9, 0.8f);
    editor->idle();
    EXPECT_FLOAT_EQ(editor->getCellSlider(3)->getValue(),
                    plugin->getParameter(par_FilterXCutoff + 9));
    EXPECT_FLOAT_EQ(editor->getFilterDisplay(0)->getValueAt(0),
                    plugin->getParameter(par_FilterXCutoff + 9));
    editor->close();
    window = editor->openHeadless();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(editor->getMainPage()->isShown());
    EXPECT_FALSE(editor->getHelpPage()->isShown());
    editor->idle();
    window->press(CPoint(100, 942), kLButton);
    // The first press opened the help page again; this one falls inside the large area below y =
    // 35 that returns to the main page.
    window->press(CPoint(100, 300), kLButton);
    EXPECT_TRUE(editor->getMainPage()->isShown());
    editor->idle();
    editor->close();
}

TEST_F(EditorTest, HelpPageWritesADumpOnlyInADebugBuild)
{
    const auto folder =
        std::filesystem::temp_directory_path() /
        ("qz-editor-dump-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(folder);
    const auto previous = std::filesystem::current_path();
    // The dump's name carries no folder, so it would land in the current directory. An empty
    // folder of the test's own keeps an old dump elsewhere from deciding the result.
    std::filesystem::current_path(folder);
    window = editor->openHeadless();
    ASSERT_NE(window, nullptr);
    window->press(CPoint(10, 942), kLButton);
    EXPECT_TRUE(editor->getHelpPage()->isShown());
    // Looked up before the folder is removed, and compared only after the directory is restored,
    // so a failed expectation leaves nothing behind.
    const bool written = std::filesystem::exists(folder / "QzVSTTymporaProgramDump.h");
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(written, isDebugBuild());
}

TEST_F(EditorTest, ChannelSliderSnapsToItsStepAndShowsThoseBands)
{
    window = editor->openHeadless();
    ASSERT_NE(window, nullptr);
    CHorizontalSlider* slider = editor->getChannelSlider();
    // Setting the value does not notify the editor by itself; the valueChanged call below stands
    // for the notice a control gives after a user's move. 0.52 * 21 = 10.92, so the nearest step
    // is 11.
    slider->setValue(0.52f);
    editor->valueChanged(editor->getFrame()->getDrawContext(), slider);
    EXPECT_EQ(editor->getFirstShownChannel(), 11);
    EXPECT_FLOAT_EQ(slider->getValue(), 11.0f / 21.0f);
    EXPECT_FLOAT_EQ(editor->getChannelDisplay()->getValue(), 11.0f / 21.0f);
    EXPECT_EQ(displayText(editor->getChannelDisplay()), "12");
    EXPECT_EQ(editor->getFilterTitle(0)->getText(), "Filter12");
    EXPECT_EQ(editor->getTriggerTitle(2)->getText(), "Trigger14");
    // After a change of bands with the window open, the expected label ends without the two spaces
    // that labels have right after opening.
    EXPECT_EQ(editor->getCellLabel(3)->getText(), "Filter12Cutoff (Hz)");
    EXPECT_EQ(editor->getGridMapEntry(3), 24 + 11);

    // Within the same step: back onto the step, nothing else.
    slider->setValue(11.3f / 21.0f);
    // 11.3 still belongs to step 11, so the bands stay, but the slider has to be put back on 11/21
    // or it would rest between two steps.
    editor->valueChanged(editor->getFrame()->getDrawContext(), slider);
    EXPECT_EQ(editor->getFirstShownChannel(), 11);
    EXPECT_FLOAT_EQ(slider->getValue(), 11.0f / 21.0f);
    // The shown channel is a matter of the view and no parameter of the plug-in, so the host must
    // hear neither a change nor a gesture.
    EXPECT_TRUE(host.automated.empty());
    EXPECT_TRUE(host.editGestures.empty());
    // Outside 0..1 the slider clamps.
    slider->setValue(1.7f);
    editor->valueChanged(editor->getFrame()->getDrawContext(), slider);
    EXPECT_EQ(editor->getFirstShownChannel(), 21);
    EXPECT_EQ(displayText(editor->getChannelDisplay()), "22");
    EXPECT_EQ(editor->getFilterTitle(2)->getText(), "Filter24");
}

TEST_F(EditorTest, DefaultsFollowTheBandAfterAChangeOfBands)
{
    window = editor->openHeadless();
    ASSERT_NE(window, nullptr);
    const int midiStateCell = 15 * 3; // row 15, column 0
    EXPECT_FLOAT_EQ(editor->getCellSlider(midiStateCell)->getDefaultValue(), 1.0f);
    // The default differs between bands, 1 for the first and 0 for the second. Re-binding a cell
    // must therefore renew its default as well as its value, or a reset would give the new band
    // the old band's default.
    editor->setFirstShownChannel(1);
    EXPECT_FLOAT_EQ(editor->getCellSlider(midiStateCell)->getDefaultValue(), 0.0f);
    EXPECT_FLOAT_EQ(editor->getCellDisplay(midiStateCell)->getDefaultValue(), 0.0f);
    // A control-click resets the slider to that default, and it reaches band 2.
    plugin->setParameter(par_MIDIXState + 1, 1.0f);
    const CRect r = editor->getCellSlider(midiStateCell)->getViewSize();
    window->press(CPoint(r.left + 100, r.top + 5), kLButton | kControl);
    EXPECT_FLOAT_EQ(plugin->getParameter(par_MIDIXState + 1), 0.0f);
}

TEST_F(EditorTest, HostAutomationOfAHiddenBandChangesNothing)
{
    window = editor->openHeadless();
    ASSERT_NE(window, nullptr);
    // Uses up whatever opening left to do, so that a later pending flag or dirty control can only
    // come from the change under test.
    editor->idle();
    ASSERT_FALSE(editor->isUpdatePending());
    float before[Editor::cNumOfGridCells];
    for (int j = 0; j < Editor::cNumOfGridCells; ++j)
        before[j] = editor->getCellSlider(j)->getValue();
    plugin->setParameter(par_FilterXCutoff + 9, 0.9f); // band 10
    // Hidden parameters are marked like shown ones; whether a cell exists is sorted out at idle,
    // which has to clear the mark even when it finds none. Otherwise the update would stay
    // pending.
    EXPECT_TRUE(editor->isParameterPending(par_FilterXCutoff + 9));
    editor->idle();
    EXPECT_FALSE(editor->isParameterPending(par_FilterXCutoff + 9));
    EXPECT_FALSE(editor->isUpdatePending());
    for (int j = 0; j < Editor::cNumOfGridCells; ++j)
        EXPECT_EQ(editor->getCellSlider(j)->getValue(), before[j]) << "cell " << j;
    // Only the filter displays are checked, since the envelope displays are dirty after an idle of
    // the main page in any case.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(editor->getFilterDisplay(i)->isDirty()) << "filter display " << i;
    // A global updates its cell whatever bands are shown.
    editor->setFirstShownChannel(15);
    plugin->setParameter(par_AudioOutputMode, 0.0f);
    editor->idle();
    EXPECT_FLOAT_EQ(editor->getCellSlider(90)->getValue(), 0.0f);
    EXPECT_EQ(displayText(editor->getCellDisplay(90)), "Mute");
}

TEST_F(EditorTest, HostAutomationOfAShownBandMovesItsCell)
{
    editor->setFirstShownChannel(3);
    window = editor->openHeadless();
    ASSERT_NE(window, nullptr);
    editor->idle();
    const float before = editor->getCellSlider(4)->getValue();
    // Index 4 with first channel 3 is column 4 - 3 = 1 of the cutoff row, so cell 4, and its
    // parameter is 24 + 4 = 28.
    plugin->setParameter(par_FilterXCutoff + 4, 0.75f); // band 5
    // The host's call only marks the parameter: no control is touched
    // outside the user-interface thread's idle.
    EXPECT_TRUE(editor->isParameterPending(28));
    EXPECT_EQ(editor->getCellSlider(4)->getValue(), before);
    EXPECT_FALSE(editor->getCellSlider(4)->isDirty());
    editor->idle();
    EXPECT_FALSE(editor->isParameterPending(28));
    EXPECT_FLOAT_EQ(editor->getCellSlider(4)->getValue(), plugin->getParameter(28));
    EXPECT_FLOAT_EQ(editor->getCellDisplay(4)->getValue(), plugin->getParameter(28));
    // ... and drawn by that same idle.
    EXPECT_FALSE(editor->isUpdatePending());
    EXPECT_FALSE(editor->getCellSlider(4)->isDirty());
    // The idle of a control's mouse-tracking loop shows host changes too.
    plugin->setParameter(par_FilterXCutoff + 4, 0.25f);
    // While the user holds a control, its tracking loop runs and the host's idle may not come.
    // This call must do the same update, or automation would stand still during a drag.
    editor->doIdleStuff();
    EXPECT_FLOAT_EQ(editor->getCellSlider(4)->getValue(), plugin->getParameter(28));
}

TEST_F(EditorTest, HostAutomationOfAShownBandReachesItsDisplays)
{
    editor->setFirstShownChannel(3);
    window = editor->openHeadless();
    ASSERT_NE(window, nullptr);
    editor->idle();
    // Strip 1 shows band index 3 + 1 = 4, and envelope strip 2 below shows band index 5; the
    // offsets in the calls follow from that.
    QzFilterDisplay* filter = editor->getFilterDisplay(1);
    plugin->setParameter(par_FilterXCutoff + 4, 0.75f);
    plugin->setParameter(par_FilterXGain + 4, 0.25f);
    plugin->setParameter(par_FilterXQ + 4, 0.6f);
    plugin->setParameter(par_FilterXType + 4, 0.4f);
    QzEnvelopeDisplay* envelope = editor->getEnvelopeDisplay(2);
    plugin->setParameter(par_TriggerXThreshold + 5, 0.3f);
    plugin->setParameter(par_TriggerXHysteresis + 5, 0.2f);
    plugin->setParameter(par_TriggerXMinimumIOT + 5, 0.1f);
    editor->idle();
    // The display keeps its values in the order cutoff, gain, Q, type, which is not the order of
    // the parameters: there the type comes first and Q stands before gain.
    EXPECT_FLOAT_EQ(filter->getValueAt(0), plugin->getParameter(28));
    EXPECT_FLOAT_EQ(filter->getValueAt(1), plugin->getParameter(par_FilterXGain + 4));
    EXPECT_FLOAT_EQ(filter->getValueAt(2), plugin->getParameter(par_FilterXQ + 4));
    // The type has steps of a third: 0.4 * 3 = 1.2 goes to step 1, so the display gets 1/3 and not
    // the 0.4 that was set.
    EXPECT_FLOAT_EQ(filter->getValueAt(3), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(envelope->getValueAt(0), plugin->getParameter(par_TriggerXThreshold + 5));
    EXPECT_FLOAT_EQ(envelope->getValueAt(1), plugin->getParameter(par_TriggerXHysteresis + 5));
    EXPECT_FLOAT_EQ(envelope->getValueAt(2), plugin->getParameter(par_TriggerXMinimumIOT + 5));
    // The other strips keep their values.
    EXPECT_FLOAT_EQ(editor->getFilterDisplay(0)->getValueAt(0), plugin->getParameter(27));
    EXPECT_FLOAT_EQ(editor->getEnvelopeDisplay(1)->getValueAt(0),
                    plugin->getParameter(par_TriggerXThreshold + 4));
}

TEST_F(EditorTest, FilterDisplayDragSendsItsFourParametersInOrder)
{
    editor->setFirstShownChannel(6);
    window = editor->openHeadless();
    ASSERT_NE(window, nullptr);
    editor->idle();
    const CRect plot = editor->getFilterDisplay(0)->getPlotRect();
    const CPoint from(plot.left + 30, plot.top + 30), to(plot.left + 50, plot.top + 20);
    window->press(from, kLButton, {{to, kLButton}, {to, kLButton}});
    ASSERT_GE(host.automated.size(), 4u);
    // Each change of the display sends all four parameters, so the log is made of whole groups.
    // With first channel 6 a group reads 6, 30, 54, 78: type, cutoff, Q, gain.
    ASSERT_EQ(host.automated.size() % 4, 0u);
    for (size_t i = 0; i < host.automated.size(); ++i)
        EXPECT_EQ(host.automated[i].first, 6 + 24 * static_cast<int>(i % 4)) << "change " << i;
    // The values reached the plug-in and came back to the display.
    EXPECT_FLOAT_EQ(editor->getFilterDisplay(0)->getValueAt(0), plugin->getParameter(30));
    EXPECT_FLOAT_EQ(editor->getCellSlider(3)->getValue(), plugin->getParameter(30));
    // Without this, the two comparisons above would also hold if the drag had moved nothing and
    // the cutoff were 0 throughout.
    EXPECT_NE(plugin->getParameter(30), 0.0f);
    // The gestures name the band's parameters, every begin with its end.
    ASSERT_FALSE(host.editGestures.empty());
    int open = 0;
    for (int g : host.editGestures)
    {
        // The host logs a begin as the index and an end as -(index + 1), so that index 0 has an
        // end of its own, -1. Here -31 turns back into 30.
        const int index = g >= 0 ? g : -(g + 1);
        EXPECT_TRUE(index == 6 || index == 30 || index == 54 || index == 78) << index;
        open += g >= 0 ? 1 : -1;
    }
    EXPECT_EQ(open, 0);
}

TEST_F(EditorTest, AFilterTypeBetweenStepsIsStoredSnappedAndShownSnapped)
{
    window = editor->openHeadless();
    ASSERT_NE(window, nullptr);
    QzFilterDisplay* display = editor->getFilterDisplay(0);
    display->setValueByTag(Editor::tag_FilterType, 0.4f);
    editor->valueChanged(editor->getFrame()->getDrawContext(), display);
    EXPECT_FLOAT_EQ(plugin->getParameter(par_FilterXType), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(display->getValueAt(3), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(editor->getCellSlider(0)->getValue(), 1.0f / 3.0f);
    // Only the type was moved, yet all four parameters are sent. The host is told the raw 0.4,
    // while the plug-in stores the snapped third, and both controls show what the plug-in stored.
    ASSERT_EQ(host.automated.size(), 4u);
    EXPECT_EQ(host.automated[0].first, par_FilterXType);
    EXPECT_FLOAT_EQ(host.automated[0].second, 0.4f);
}

TEST_F(EditorTest, EnvelopeDisplaysRedrawAtEveryIdleOfTheMainPageOnly)
{
    window = editor->openHeadless();
    ASSERT_NE(window, nullptr);
    editor->idle();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(editor->getEnvelopeDisplay(i)->isDirty());
    editor->idle();
    EXPECT_FALSE(editor->getFilterDisplay(0)->isDirty());
    window->press(CPoint(100, 942), kLButton);
    editor->idle();
    // Cleared by hand, so that a flag found set after the next idle would have been set by that
    // idle.
    editor->getEnvelopeDisplay(0)->setDirty(false);
    editor->idle();
    EXPECT_FALSE(editor->getEnvelopeDisplay(0)->isDirty());
}

TEST_F(EditorTest, ASampleRateChangeRelaysTheDisplaysAtTheNextIdle)
{
    window = editor->openHeadless();
    ASSERT_NE(window, nullptr);
    editor->idle();
    const uint32_t before = editor->getEnvelopeDisplay(0)->getLayoutSize();
    plugin->setSampleRate(96000.0f);
    // The new rate takes effect on the display here, not inside setSampleRate, in line with the
    // other host changes that wait for idle.
    editor->idle();
    EXPECT_GT(editor->getEnvelopeDisplay(0)->getLayoutSize(), before);
    // The frequency axis keeps the range it was opened with.
    EXPECT_DOUBLE_EQ(editor->getFilterDisplay(0)->frequencyToX(22050.0),
                     editor->getFilterDisplay(0)->getPlotRect().right);
}

TEST_F(EditorTest, SliderDragIsAnAutomatedEditOfTheCellsParameter)
{
    window = editor->openHeadless();
    ASSERT_NE(window, nullptr);
    editor->idle();
    dragSlider(editor->getCellSlider(0), 100);
    // Guards front and back below, which are undefined on an empty vector.
    ASSERT_GE(host.editGestures.size(), 2u);
    EXPECT_EQ(host.editGestures.front(), 0);
    EXPECT_EQ(host.editGestures.back(), -1);
    // A single begin and a single end: the whole drag is one edit, however many changes lie
    // between them.
    EXPECT_EQ(host.editGestures.size(), 2u);
    ASSERT_FALSE(host.automated.empty());
    for (const auto& change : host.automated)
        EXPECT_EQ(change.first, 0);
    // For each change the host notes how many gesture entries it had by then. 1 means the begin
    // had arrived and the end had not.
    for (size_t before : host.gesturesBeforeAutomated)
        EXPECT_EQ(before, 1u);
    // The type snaps to whole steps; the slider shows the snapped value.
    EXPECT_FLOAT_EQ(editor->getCellSlider(0)->getValue(), plugin->getParameter(0));
    // x = 100 is just past the middle of the slider at 8..188, far enough from the left end that
    // the snapped type cannot be 0.
    EXPECT_NE(plugin->getParameter(0), 0.0f);

    host.editGestures.clear();
    host.automated.clear();
    // Moving to x = 500 on the slider at 390..570 shows later bands, but since that is no
    // parameter, the lists cleared above must stay empty.
    dragSlider(editor->getChannelSlider(), 500);
    EXPECT_TRUE(host.editGestures.empty());
    EXPECT_TRUE(host.automated.empty());
    EXPECT_GT(editor->getFirstShownChannel(), 0);
}

TEST_F(EditorTest, EditorGoesBeforeThePlugInsEngine)
{
    window = editor->openHeadless();
    ASSERT_NE(window, nullptr);
    editor->idle();
    // Deleting the plug-in with the editor open closes it first (the
    // sanitizer build sees any use after free).
    plugin.reset();
    SUCCEED();
}

} // namespace
