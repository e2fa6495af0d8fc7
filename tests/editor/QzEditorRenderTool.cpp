// Writes the headless render of the editor's main page as a PNG file:
//   qz_editor_render OUT.png
#include "QzEditorRender.h"
#include "QzPngFile.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: qz_editor_render OUT.png\n");
        return 2;
    }
    const QzPixelSurface screen = renderEditorMainPage();
    if (screen.width == 0 || !qzWritePng(argv[1], screen))
    {
        std::fprintf(stderr, "qz_editor_render: cannot render into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
