// Writes the headless render of the editor's main page as a PNG file, for a
// plug-in at the sample rate given (default 44100 Hz):
//   qz_editor_render OUT.png [RATE]
#include "QzEditorRender.h"
#include "QzPngFile.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
    {
        std::fprintf(stderr, "usage: qz_editor_render OUT.png [RATE]\n");
        return 2;
    }
    const float rate = argc == 3 ? static_cast<float>(std::atof(argv[2])) : 44100.0f;
    const QzPixelSurface screen = renderEditorMainPage(rate);
    if (screen.width == 0 || !qzWritePng(argv[1], screen))
    {
        std::fprintf(stderr, "qz_editor_render: cannot render into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
