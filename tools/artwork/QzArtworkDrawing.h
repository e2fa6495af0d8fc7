// The editor's artwork, drawn with the toolkit's renderer and fonts: the
// eight bitmaps qz_artwork writes at build time. The axes match the
// displays' mappings: the filter display runs from 22.05 Hz to half of
// 44100 Hz on a logarithmic axis and from -54 dB to 42 dB; the envelope
// display from age 0 s at the right to 1.05 s at the left and from -77 dB to
// 5 dB. White is the transparent colour of the axes and the markers, so the
// window background shows through it.
#pragma once

#include "QzGuiTypes.h"
#include "QzPixelSurface.h"

#include <string>
#include <vector>

// One axis number, unit or caption as drawn: its text, font, face, and the
// rectangle and alignment it was drawn in with drawString.
struct QzArtworkText
{
    std::string text;
    int font;
    int face;
    CRect rect;
    CHoriTxtAlign align;
};

// What an axes drawing tells of its texts: each is recorded; with drawTexts
// false only the lines are drawn.
struct QzArtworkTexts
{
    bool drawTexts = true;
    std::vector<QzArtworkText> texts;
};

// The editor's window: its main page background and help page. Taller than
// the first 720 pixels by the ten rows of the detector extensions' and the
// ring note's cells.
constexpr int cEditorWidth = 580;
constexpr int cEditorHeight = 720 + 10 * 24;

// The help page records its four captions (Program, Version, Web, Email).
QzPixelSurface qzDrawHelpPage(QzArtworkTexts* record = nullptr);     // 101
QzPixelSurface qzDrawBackground();                                   // 102
QzPixelSurface qzDrawFilterAxes(QzArtworkTexts* record = nullptr);   // 103
QzPixelSurface qzDrawEnvelopeAxes(QzArtworkTexts* record = nullptr); // 104
// A filled circle with a darker rim on white (106, 109).
QzPixelSurface qzDrawMarker(int size, CColor fillColour, CColor rim);
QzPixelSurface qzDrawSliderHandle(); // 107
QzPixelSurface qzDrawSliderTrack();  // 108
