// The page container: showing and hiding its views in the frame, passing
// notifications on, and releasing every view exactly once in the editor's
// closing order (the sanitizer build catches a second release).
#include "QzPage.h"
#include "QzHotSpot.h"
#include "QzTestEditor.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Moves views in and out of one frame through two pages that share it, and counts destructor calls
// to see who releases what. The fixture gives the main page three counted views and the help page
// one, and keeps its own reference to both backgrounds. Its destructor runs the closing order and
// expects four destroyed views, so a test that destroys one has to put the count right before it
// ends.
class CountedView : public CView
{
public:
    CountedView(const CRect& size, int* destroyed) : CView(size), destroyed(destroyed) {}
    ~CountedView() override { ++*destroyed; }
    void draw(CDrawContext*) override { setDirty(false); }

private:
    int* destroyed;
};

struct Listener : CControlListener
{
    void valueChanged(CDrawContext* context, CControl* control) override
    {
        calls.push_back({context, control});
    }
    std::vector<std::pair<CDrawContext*, CControl*>> calls;
};

class PageTest : public testing::Test
{
protected:
    PageTest() : scoped(host), editor(&effect, CRect(0, 0, 100, 100))
    {
        window = editor.openHeadless();
        frame = editor.getFrame();
        mainBackground = new CBitmap(100, 100, kGreyCColor);
        helpBackground = new CBitmap(100, 100, kWhiteCColor);
        mainPage = new QzPage(CRect(0, 0, 100, 100), frame, mainBackground, &outer);
        helpPage = new QzPage(CRect(0, 0, 100, 100), frame, helpBackground, &outer);
        for (int i = 0; i < 3; ++i)
        {
            mainViews.push_back(new CountedView(CRect(i * 10, 0, i * 10 + 10, 10), &destroyed));
            mainPage->addView(mainViews.back());
        }
        helpView = new CountedView(CRect(0, 50, 10, 60), &destroyed);
        helpPage->addView(helpView);
    }
    // Which call releases a view depends on whether its page is shown. A hidden page's views are
    // not in the frame, so the page releases them; a shown page's views go with the frame, and the
    // page must then drop its pointers without releasing them again.
    ~PageTest() override
    {
        // The editor's closing order: the hidden pages with their views, the
        // frame with the shown page's views, then the shown page emptied
        // without releasing.
        for (QzPage** page : {&mainPage, &helpPage})
            if (*page != nullptr && !(*page)->isShown())
            {
                (*page)->removeAll(true);
                (*page)->forget();
                *page = nullptr;
            }
        editor.close();
        for (QzPage** page : {&mainPage, &helpPage})
            if (*page != nullptr)
            {
                (*page)->removeAll(false);
                (*page)->forget();
            }
        EXPECT_EQ(destroyed, 4) << "every view released once";
        // Only the fixture's own reference may be left; a higher count would mean that a page or
        // the frame kept the bitmap.
        EXPECT_EQ(mainBackground->getNbReference(), 1);
        EXPECT_EQ(helpBackground->getNbReference(), 1);
        mainBackground->forget();
        helpBackground->forget();
    }

    // Members are initialised in declaration order, so host has to stand before scoped and effect
    // before editor, which take them in the constructor.
    FakeHost host;
    ScopedHost scoped;
    QzTestEffect effect;
    QzTestEditor editor;
    QzHeadlessWindow* window;
    CFrame* frame;
    Listener outer;
    CBitmap* mainBackground;
    CBitmap* helpBackground;
    QzPage* mainPage;
    QzPage* helpPage;
    std::vector<CView*> mainViews;
    CView* helpView;
    // The views keep a pointer to this count; the initialiser sets it before the constructor body
    // hands out its address.
    int destroyed = 0;
};

TEST_F(PageTest, ShowPutsTheViewsAndTheBackgroundIntoTheFrameOnce)
{
    EXPECT_FALSE(mainPage->isShown());
    EXPECT_EQ(frame->getNbViews(), 0);
    mainPage->show();
    editor.idle();
    // Showing a page that is already shown must add neither views nor a bitmap reference: the
    // frame keeps 3 views, not 6.
    mainPage->show();
    EXPECT_TRUE(mainPage->isShown());
    EXPECT_EQ(frame->getNbViews(), 3);
    EXPECT_EQ(frame->getBackground(), mainBackground);
    EXPECT_EQ(mainBackground->getNbReference(), 3) << "creator, page and frame";
    EXPECT_TRUE(frame->isDirty());
    editor.idle();
    // The views fill only the top ten rows, so this pixel shows the background.
    EXPECT_EQ(window->getScreen().at(50, 50), qzPixelOf(kGreyCColor));
}

TEST_F(PageTest, SwitchingPagesMovesTheViewsAndTheBackground)
{
    mainPage->show();
    helpPage->hide(); // not shown: removes nothing
    EXPECT_EQ(frame->getNbViews(), 3);
    mainPage->hide();
    helpPage->show();
    EXPECT_FALSE(mainPage->isShown());
    EXPECT_EQ(frame->getNbViews(), 1);
    EXPECT_TRUE(frame->isChild(helpView));
    EXPECT_EQ(frame->getBackground(), helpBackground);
    EXPECT_EQ(mainBackground->getNbReference(), 2) << "the frame let go of it";
    EXPECT_EQ(destroyed, 0) << "hiding releases nothing";
    editor.idle();
    EXPECT_EQ(window->getScreen().at(50, 80), qzPixelOf(kWhiteCColor));
}

TEST_F(PageTest, ListsEachViewOnceWhileTheContainerHoldsItTwice)
{
    // The container takes the second add as another entry and counts 4, while the page's own list
    // stays at 3, and that list is what reaches the frame.
    mainPage->addView(mainViews[1]);
    EXPECT_EQ(mainPage->getPageViews().size(), 3u);
    EXPECT_EQ(mainPage->getNbViews(), 4);
    mainPage->show();
    EXPECT_EQ(frame->getNbViews(), 3);

    int strays = 0;
    // Counts into its own variable, so that its end does not disturb the total the fixture checks.
    auto* stray = new CountedView(CRect(0, 0, 1, 1), &strays);
    mainPage->removeView(stray, false);
    EXPECT_EQ(mainPage->getPageViews().size(), 3u);
    stray->forget();

    // Hidden first, so that the frame no longer holds the view when the page destroys it.
    mainPage->hide();
    mainPage->removeView(mainViews[1], true);
    EXPECT_EQ(mainPage->getPageViews(), (std::vector<CView*>{mainViews[0], mainViews[2]}));
    EXPECT_FALSE(mainPage->isChild(mainViews[1]));
    EXPECT_EQ(destroyed, 1);
    // Restores the fixture's sum: two remaining main views, the new one and the help view make
    // four again.
    destroyed = 0;
    mainPage->addView(new CountedView(CRect(0, 0, 1, 1), &destroyed));
}

TEST_F(PageTest, PassesNotificationsOnToTheOuterListener)
{
    auto* spot = new QzHotSpot(CRect(0, 80, 100, 100), mainPage, 22);
    mainPage->addView(spot);
    mainPage->show();
    window->press(CPoint(50, 90), kLButton);
    ASSERT_EQ(outer.calls.size(), 1u);
    EXPECT_EQ(outer.calls[0].first, frame->getDrawContext());
    EXPECT_EQ(outer.calls[0].second, spot);
    // The extra reference keeps the spot alive through both removals; the last forget gives it up.
    // The spot has to leave the frame and the page here, before the fixture closes them.
    spot->remember(); // released by the frame and by the test, not counted
    frame->removeView(spot, false);
    mainPage->removeView(spot, true);
    spot->forget();
}

// Has no checks of its own: the fixture's destructor does the checking, here with the main page
// hidden and the help page in the frame.
TEST_F(PageTest, ClosingWhileTheHelpPageIsShownReleasesEachViewOnce)
{
    mainPage->show();
    mainPage->hide();
    helpPage->show();
}

TEST_F(PageTest, UpdateRedrawsTheWholePageWhenAViewIsDirty)
{
    mainPage->show();
    editor.idle();
    EXPECT_FALSE(mainPage->isDirty());
    // One dirty view is enough to make the page dirty, and a single update has to clear it again.
    mainViews[2]->setDirty(true);
    EXPECT_TRUE(mainPage->isDirty());
    mainPage->update(frame->getDrawContext());
    EXPECT_FALSE(mainPage->isDirty());
}

} // namespace
