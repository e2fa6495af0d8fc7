// Writes the headless render of the editor's main page as a PNG file, for a
// plug-in at the sample rate given (default 44100 Hz), or the picture of the
// detector extensions' displays:
//   qz_editor_render OUT.png [RATE]
//   qz_editor_render --detector OUT.png
#include "QzEditorRender.h"
#include "QzPngFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
    {
        std::fprintf(stderr, "usage: qz_editor_render OUT.png [RATE]\n"
                             "       qz_editor_render --detector OUT.png\n");
        return 2;
    }
    const bool detector = std::strcmp(argv[1], "--detector") == 0;
    if (detector && argc != 3)
        return 2;
    const char* const path = detector ? argv[2] : argv[1];
    const float rate = !detector && argc == 3 ? static_cast<float>(std::atof(argv[2])) : 44100.0f;
    const QzPixelSurface screen = detector ? renderDetectorPicture() : renderEditorMainPage(rate);
    if (screen.width == 0 || !qzWritePng(path, screen))
    {
        std::fprintf(stderr, "qz_editor_render: cannot render into %s\n", path);
        return 1;
    }
    return 0;
}
