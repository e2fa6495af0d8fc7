// Build-time generator of the editor's artwork: draws the eight bitmaps
// (QzArtworkDrawing.h) and writes them as PNG files, which the build then
// embeds in the plug-in.
//
//   qz_artwork OUT_DIRECTORY
//
// writes 101.png (help page), 102.png (main background), 103.png (filter
// display axes), 104.png (envelope display axes), 106.png and 109.png (the
// large and the small marker), 107.png (slider handle) and 108.png (slider
// track).
#include "QzArtworkDrawing.h"
#include "QzPngFile.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: qz_artwork OUT_DIRECTORY\n");
        return 2;
    }
    const std::string folder = argv[1];
    const struct
    {
        int id;
        QzPixelSurface image;
    } images[] = {
        {101, qzDrawHelpPage()},
        {102, qzDrawBackground()},
        {103, qzDrawFilterAxes()},
        {104, qzDrawEnvelopeAxes()},
        {106, qzDrawMarker(9, {90, 90, 140, 255}, {40, 40, 80, 255})},
        {107, qzDrawSliderHandle()},
        {108, qzDrawSliderTrack()},
        {109, qzDrawMarker(7, {200, 90, 90, 255}, {120, 40, 40, 255})},
    };
    for (const auto& image : images)
    {
        const std::string path = folder + "/" + std::to_string(image.id) + ".png";
        if (!qzWritePng(path, image.image))
        {
            std::fprintf(stderr, "qz_artwork: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
