// The picture of the main page in the README is the editor's headless
// render: this fails when the committed picture no longer matches it (the
// build target editor-picture writes a new one).
#include "QzEditorRender.h"
#include "QzPngFile.h"
#include "QzTestScene.h"

#include <gtest/gtest.h>

TEST(EditorPicture, CommittedPictureMatchesTheRender)
{
    const QzPixelSurface screen = renderEditorMainPage();
    ASSERT_EQ(screen.width, 580);
    ASSERT_EQ(screen.height, 960);
    QzPixelSurface committed;
    ASSERT_TRUE(qzReadPng(QZ_EDITOR_PICTURE, committed)) << QZ_EDITOR_PICTURE;
    const int differing = differingPixels(screen, committed);
    if (differing != 0)
        qzWritePng(QZ_TEST_OUTPUT_DIR "/editor-main-page.png", screen);
    EXPECT_EQ(differing, 0) << "the render differs from " << QZ_EDITOR_PICTURE
                            << "; the new render is " QZ_TEST_OUTPUT_DIR "/editor-main-page.png"
                            << " (cmake --build BUILD --target editor-picture commits it)";
}
