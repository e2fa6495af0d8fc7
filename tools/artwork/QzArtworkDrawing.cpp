/*
 * Draws each piece of the editor's artwork onto a QzPixelSurface in memory and returns the
 * finished surface by value. Lines, fills and texts go through a CDrawContext on that surface, by
 * way of small helpers that set colour and font first; the round markers are set pixel by pixel.
 * The two display backgrounds share Plot, which turns levels into rows, and send their texts
 * through axisText, which can record them or leave them out. The help page is laid out downwards
 * with a running y. Later drawing covers earlier drawing, so the order of calls matters.
 */
#include "QzArtworkDrawing.h"

#include "CDrawContext.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr CColor cInk = {0, 0, 0, 255};
constexpr CColor cAxisInk = {70, 70, 100, 255};
constexpr CColor cGridInk = {175, 178, 200, 255};
constexpr CColor cLabelInk = {40, 40, 70, 255};
constexpr CColor cTitleBar = {214, 216, 220, 255};
constexpr CColor cTitleBarEdge = {160, 163, 170, 255};
constexpr CColor cPaper = {250, 250, 246, 255};
constexpr CColor cHeadingInk = {30, 40, 110, 255};
constexpr CColor cWhite = {255, 255, 255, 255};

// Blends by t: 0 gives a, 1 gives b, and each channel is rounded to the nearest whole value. A
// channel going from 142 to 244 at t = 0.5 becomes 193. Both callers keep t within 0 to 1; outside
// it a result could leave the range of a byte. The alphas of a and b are ignored and the result is
// opaque.
CColor mix(CColor a, CColor b, float t)
{
    // The difference y - x is taken as int, so a channel that gets darker has a negative step
    // instead of wrapping round.
    auto channel = [t](uint8_t x, uint8_t y)
    { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
    return {channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue), 255};
}

// Leaves its colour set in the context, as line and text do with theirs, so code that draws on the
// context directly must set its own colour first.
void fill(CDrawContext& context, const CRect& rect, CColor colour)
{
    context.setFillColor(colour);
    context.fillRect(rect);
}

void line(CDrawContext& context, CCoord x0, CCoord y0, CCoord x1, CCoord y1, CColor colour)
{
    context.setFrameColor(colour);
    context.moveTo(CPoint(x0, y0));
    context.lineTo(CPoint(x1, y1));
}

// Text with its top-left at (x, y), one line of the font's size.
void text(CDrawContext& context, CCoord x, CCoord y, const char* string, int font, int face,
          CColor colour, CHoriTxtAlign align = kLeftText, CCoord width = 0)
{
    // The font stays set in the context after the call, and later width measurements use it; see
    // wrap.
    context.setFont(font, 0, face);
    context.setFontColor(colour);
    // Without a width the box is fitted to the string, so align has a visible effect only where
    // the caller passes a width. The measuring needs the font set above.
    const CCoord w = width > 0 ? width : context.getStringWidth(string) + 1;
    const CCoord h = qzStandardFontSize(font) + 2;
    context.drawString(string, CRect(x, y, x + w, y + h), false, align);
}

// Shared by both display backgrounds: the plot frame and a level axis.
struct Plot
{
    // Edges in surface pixels, with y growing downwards. The frame is drawn to bottom + 1, so the
    // row at bottom belongs to the plot's frame.
    CCoord left, top, right, bottom;
    float dbMin, dbMax;
    CCoord yOf(float db) const
    {
        // Linear, with dbMin on bottom and dbMax on top; top - bottom is negative, so louder
        // levels move up. In the filter plot, 0 dB gives 68 + 54 / 96 * -62, about 33. Levels
        // outside the range are not clamped and land outside the plot. dbMin and dbMax must
        // differ.
        return static_cast<CCoord>(bottom + (db - dbMin) / (dbMax - dbMin) * (top - bottom));
    }
};

// An axis number or unit: drawn unless only the lines are wanted, and
// recorded where asked.
void axisText(CDrawContext& context, QzArtworkTexts* record, const CRect& rect, const char* string,
              CHoriTxtAlign align)
{
    // Recorded before the early return below, so a caller that wants only the lines still learns
    // each text and its place. Font, face, rectangle and alignment here must stay the same as in
    // the drawing below, or the record would no longer describe the picture.
    if (record != nullptr)
        record->texts.push_back({string, kNormalFontVerySmall, kNormalFace, rect, align});
    // Without a record the text is drawn.
    if (record != nullptr && !record->drawTexts)
        return;
    context.setFont(kNormalFontVerySmall, 0, kNormalFace);
    context.setFontColor(cLabelInk);
    context.drawString(string, rect, false, align);
}

// Height of an axis number's line.
constexpr CCoord cAxisTextHeight = 11;

// Grid lines at the levels; each number sits just above its line at the
// plot's left (labelLeft), clear of the frame and of the vertical lines.
void drawLevelAxis(CDrawContext& context, QzArtworkTexts* record, const Plot& plot,
                   const std::vector<int>& ticks, CCoord labelLeft, const char* firstUnit = "")
{
    char label[16];
    // The first tick alone carries firstUnit, so the order of the list decides which number shows
    // the unit. An empty list draws nothing and never reaches front().
    for (int db : ticks)
    {
        const CCoord y = plot.yOf(static_cast<float>(db));
        // Starts one pixel inside the left edge and ends short of the right one, which leaves the
        // frame's own columns to drawPlotFrame.
        line(context, plot.left + 1, y, plot.right - 2, y, cGridInk);
        std::snprintf(label, sizeof(label), "%d%s", db, db == ticks.front() ? firstUnit : "");
        // The box ends at the line's own y and reaches up by the text height, so a tick needs 11
        // free pixels above it.
        axisText(context, record, CRect(labelLeft, y - cAxisTextHeight, labelLeft + 40, y), label,
                 kLeftText);
    }
}

void drawPlotFrame(CDrawContext& context, const Plot& plot)
{
    // Called after the grid, so the frame lies over the ends of ticks that reach down to
    // plot.bottom.
    context.setFrameColor(cAxisInk);
    context.drawRect(CRect(plot.left, plot.top, plot.right, plot.bottom + 1));
}

// Holds plain pointers and copies no text; the tables below point to string literals, which live
// as long as the program.
struct HelpEntry
{
    const char* name;
    const char* explanation;
};

// Shown in this order. Each entry takes at least 12 pixels of a page of fixed height, and 11 more
// for each further line, so a longer list must still leave room for the global entries, the
// notices and the logos at the bottom.
const HelpEntry cBandEntries[] = {
    {"FilterXType", "type of filter: low pass, high pass, band pass or notch"},
    {"FilterXCutoff", "cutoff frequency of the filter, in Hz"},
    {"FilterXQ", "Q factor of the filter: the higher, the sharper"},
    {"FilterXGain", "gain of the filter, in dB"},
    {"EnvFollowerXAttack", "attack time of the envelope follower, in s; the smaller, the faster "
                           "(but potentially noisier) the attack"},
    {"EnvFollowerXRelease", "release time of the envelope follower, in s; the smaller, the "
                            "faster (but potentially noisier) the release"},
    {"TriggerXThreshold", "envelope level, in dB, that must be exceeded (with a positive slope) "
                          "for a trigger to be generated"},
    {"TriggerXHysteresis", "subtracted from the threshold; defines the level, in dB, below which "
                           "the envelope must fall before a new trigger can be generated"},
    {"TriggerXMinimumIOT", "minimum time between two successive triggers, in s"},
    {"DrumXMIDINoteNumber", "MIDI note number used for the trigger (0 to 127)"},
    {"DrumXMIDIChannel", "MIDI channel on which the trigger note is sent (1 to 16)"},
    {"DrumXUseMIDIVelocity", "if on, the velocity of the trigger note is extracted from the "
                             "audio; if off, 100 is used"},
    {"DrumXCompanderRatio", "velocity scaling ratio: below 1 for expansion, above 1 for "
                            "compression"},
    {"DrumXCompanderThreshold", "velocity threshold below which compression or expansion has no "
                                "effect"},
    {"DrumXCompanderGain", "velocity gain added; negative values go with expansion, positive "
                           "ones with compression"},
    {"MIDIXState", "whether the band's MIDI output is on or off"},
    {"AudioXOutputGain", "gain applied to the band's audio before it is mixed into the overall "
                         "audio output, in dB"},
    {"AudioXState", "whether the band's audio output is on or off"},
    {"BandXState", "whether the band is processed at all (on or off)"},
    {"RetriggerXFall", "retrigger cancel: after a hit, a new hit must rise above a level that "
                       "starts below the hit's peak and falls at this rate, in dB/s (Off: 0)"},
    {"RetriggerXDrop", "how far below the hit's peak that level starts, in dB"},
    {"RearmXRise", "re-arm on a new attack: a rise of this many dB above the envelope's recent "
                   "level triggers before the re-arm level is reached (Off: 0)"},
    {"RearmXTime", "half-life, in s, of the recent level the rise is measured against"},
    {"CrosstalkXGroup", "crosstalk cancel: bands of one group (1 to 8; Off) drop a hit that "
                        "another band of the group heard much louder"},
    {"CrosstalkXRatio", "how much louder, in dB, the other band's hit must be"},
    {"CrosstalkXWindow", "how far apart, in s, the two hits may lie"},
    {"RingXTime", "ring note: this long after a hit, in s, the band judges whether it still "
                  "rings (an open hi-hat) (Off: 0; notes then wait this long)"},
    {"RingXFall", "a hit that has fallen less than this many dB below its peak rings"},
    {"RingXNote", "MIDI note number sent for a hit that rings (0 to 127)"},
};

const HelpEntry cGlobalEntries[] = {
    {"AudioInputGain", "gain applied to the audio input before processing, in dB"},
    {"AudioOutputMode", "what is sent to the audio output: Mute (silence), Through (the incoming "
                        "audio unchanged), Filtered (the mix of the filter outputs)"},
    {"AudioOutputGain", "gain applied to the processed audio output, in dB"},
    {"MIDIOutputGainFactor", "factor by which all note velocities are multiplied"},
    {"VelocityScanTime", "time range, in s, over which the velocity is calculated from the audio "
                         "when use MIDI velocity is on"},
    {"First shown channel", "chooses which 3 of the 24 bands are visible in the editor (1 to 22)"},
};

// Writes words into lines no wider than width; returns the lines.
std::vector<std::string> wrap(CDrawContext& context, const std::string& words, CCoord width)
{
    // Widths are measured in the font the context holds at the moment, so the caller must set the
    // font of the final drawing before calling. Empty words give no lines.
    std::vector<std::string> lines;
    std::string current;
    size_t at = 0;
    while (at < words.size())
    {
        size_t end = words.find(' ', at);
        if (end == std::string::npos)
            end = words.size();
        const std::string word = words.substr(at, end - at);
        const std::string candidate = current.empty() ? word : current + " " + word;
        // A line is closed only when it already holds something. A single word wider than the
        // column therefore gets a line of its own, uncut, and no empty line is produced.
        if (!current.empty() && context.getStringWidth(candidate.c_str()) > width)
        {
            lines.push_back(current);
            current = word;
        }
        else
            current = candidate;
        // Steps over the space. After the last word this goes past the end of the string, which
        // ends the loop.
        at = end + 1;
    }
    if (!current.empty())
        lines.push_back(current);
    return lines;
}

// One entry: the name in bold, its explanation beside it, wrapped in the
// explanation column; returns the y below it.
CCoord drawEntry(CDrawContext& context, CCoord y, const HelpEntry& entry)
{
    constexpr CCoord nameLeft = 14, textLeft = 162, textRight = 572, pitch = 11;
    text(context, nameLeft, y, entry.name, kNormalFontVerySmall, kBoldFace, cInk);
    // The name has just left the bold face in the context. Without this reset wrap would measure
    // in bold, while the lines are drawn in the normal face.
    context.setFont(kNormalFontVerySmall, 0, kNormalFace);
    for (const std::string& l : wrap(context, entry.explanation, textRight - textLeft))
    {
        text(context, textLeft, y, l.c_str(), kNormalFontVerySmall, kNormalFace, cInk);
        y += pitch;
    }
    // One pixel of space between entries. An explanation of two lines thus moves y on by 2 * 11 +
    // 1 = 23.
    return y + 1;
}

} // namespace

// The main page background: a gradient from blue-grey to near white, with
// the title bar along the bottom.
QzPixelSurface qzDrawBackground()
{
    constexpr int width = cEditorWidth, height = cEditorHeight, bar = 36;
    QzPixelSurface surface(width, height);
    CDrawContext context(nullptr, &surface);
    const CColor top = {142, 158, 182, 255}, bottom = {244, 246, 249, 255};
    // Covers the rows above the title bar, 0 to 923 with a height of 960. Dividing by height - bar
    // - 1 makes the last of them reach exactly the bottom colour.
    for (int y = 0; y < height - bar; ++y)
        line(context, 0, y, width - 1, y, mix(top, bottom, float(y) / float(height - bar - 1)));
    fill(context, CRect(0, height - bar, width, height), cTitleBar);
    line(context, 0, height - bar, width - 1, height - bar, cTitleBarEdge);
    text(context, 12, height - bar + (bar - 20) / 2, "QzTympora", kNormalFontVeryBig, kBoldFace,
         cInk);
    // A box 100 pixels wide that ends 12 pixels before the right edge; right alignment gives this
    // text the same margin as the title has on the left.
    text(context, width - 12 - 100, height - bar + (bar - 12) / 2, "Qz Audio", kNormalFontSmaller,
         kNormalFace, cInk, kRightText, 100);
    return surface;
}

// The filter display: frequency decades, levels every 24 dB.
QzPixelSurface qzDrawFilterAxes(QzArtworkTexts* record)
{
    QzPixelSurface surface(110, 80, 0xFFFFFFFFu);
    CDrawContext context(nullptr, &surface);
    const Plot plot{12, 6, 103, 68, -54.0f, 42.0f};
    const double fMin = 22.05, fMax = 22050.0;
    auto xOf = [&](double f)
    {
        // Logarithmic, so each decade is equally wide: fMax / fMin is 1000, three decades over 91
        // pixels, about 30 each. 100 Hz falls at about 32, 1000 Hz at about 62 and 10000 Hz at
        // about 93.
        return static_cast<CCoord>(plot.left + std::log(f / fMin) / std::log(fMax / fMin) *
                                                   (plot.right - plot.left));
    };
    // Starts at 10 Hz, below the axis, so that the ticks from 30 to 90 Hz are reached; the range
    // check drops 10 and 20 Hz, and likewise 30 kHz and above.
    for (double decade = 10.0; decade < fMax; decade *= 10.0)
        for (int k = 1; k < 10; ++k)
        {
            const double f = decade * k;
            if (f <= fMin || f >= fMax)
                continue;
            const CCoord x = xOf(f);
            // Full grid lines stand at 100, 1000 and 10000 Hz; the multiples between them get
            // short ticks at the bottom edge.
            if (k == 1)
                line(context, x, plot.top + 1, x, plot.bottom - 1, cGridInk);
            else
                line(context, x, plot.bottom - 2, x, plot.bottom, cAxisInk);
        }
    drawLevelAxis(context, record, plot, {-48, -24, 0, 24}, plot.left + 2);
    drawPlotFrame(context, plot);
    const struct
    {
        double f;
        const char* label;
    } labels[] = {{100.0, "100"}, {1000.0, "1k"}, {10000.0, "10k"}};
    // Each box runs from 10 pixels left of its line to 11 right of it, 21 in all, so the middle
    // pixel is the line's own.
    for (const auto& l : labels)
        axisText(
            context, record,
            CRect(xOf(l.f) - 10, plot.bottom + 1, xOf(l.f) + 11, plot.bottom + 1 + cAxisTextHeight),
            l.label, kCenterText);
    // The level axis's unit in the corner below it, outside the plot, where
    // neither the grid nor the display's own lines and curve reach.
    axisText(context, record,
             CRect(0, plot.bottom + 1, plot.left - 1, plot.bottom + 1 + cAxisTextHeight), "dB",
             kRightText);
    return surface;
}

// The envelope display: age in seconds from the right edge, levels in dB.
QzPixelSurface qzDrawEnvelopeAxes(QzArtworkTexts* record)
{
    QzPixelSurface surface(110, 80, 0xFFFFFFFFu);
    CDrawContext context(nullptr, &surface);
    const Plot plot{7, 7, 98, 68, -77.0f, 5.0f};
    const double tMin = 0.0, tMax = 1.05;
    auto xOf = [&](double age)
    {
        // Age grows to the left: 0 s lies on plot.right and 1.05 s on plot.left, so 0.5 s falls at
        // about 55 and 1 s at about 11.
        return static_cast<CCoord>(plot.right +
                                   (age - tMin) / (tMax - tMin) * (plot.left - plot.right));
    };
    // Counts tenths of a second as whole numbers, so the test for 0.5 and 1.0 s is exact.
    for (int k = 1; k <= 10; ++k)
    {
        const CCoord x = xOf(0.1 * k);
        if (k % 5 == 0)
            line(context, x, plot.top + 1, x, plot.bottom - 1, cGridInk);
        else
            line(context, x, plot.bottom - 2, x, plot.bottom, cAxisInk);
    }
    // 0 dB lies too near the top for a number above its line and stays
    // without one; the lowest number carries the unit, away from where the
    // threshold lines stand by default.
    drawLevelAxis(context, record, plot, {-72, -48, -24}, xOf(1.0) + 2, " dB");
    // Drawn apart from the other levels because drawLevelAxis would add a number. 0 dB falls at
    // about 10.7, and a text 11 pixels high above it would begin beyond the surface's top edge.
    const CCoord zero = plot.yOf(0.0f);
    line(context, plot.left + 1, zero, plot.right - 2, zero, cGridInk);
    drawPlotFrame(context, plot);
    const struct
    {
        double age;
        const char* label;
    } labels[] = {{1.0, "1"}, {0.5, "0.5"}, {0.0, "0"}};
    for (const auto& l : labels)
        axisText(context, record,
                 CRect(xOf(l.age) - 10, plot.bottom + 1, xOf(l.age) + 11,
                       plot.bottom + 1 + cAxisTextHeight),
                 l.label, kCenterText);
    // Stands in the gap between the boxes of "1" and "0.5": it covers 27 to 37, while those end at
    // about 22 and begin at about 45.
    axisText(
        context, record,
        CRect(plot.left + 20, plot.bottom + 1, plot.left + 30, plot.bottom + 1 + cAxisTextHeight),
        "s", kLeftText);
    return surface;
}

// A filled circle with a darker rim on white (the transparent colour).
QzPixelSurface qzDrawMarker(int size, CColor fillColour, CColor rim)
{
    QzPixelSurface surface(size, size, 0xFFFFFFFFu);
    // The centre lies on a pixel for odd sizes and between two for even ones. With size 9 the
    // centre is 4 and the radius 4.5: distances below 3.5 are filled, those from 3.5 to below 4.5
    // form the rim, and the corners stay white.
    const double centre = (size - 1) / 2.0, radius = size / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const double d = std::hypot(x - centre, y - centre);
            // Pixels are set whole, without smoothing. A rim blended with white would no longer
            // equal the transparent colour and would show as a pale fringe. For the same reason
            // neither colour may be pure white.
            if (d < radius - 1.0)
                surface.at(x, y) = qzPixelOf(fillColour);
            else if (d < radius)
                surface.at(x, y) = qzPixelOf(rim);
        }
    return surface;
}

// Fills the body, then adds a light stripe one pixel inside the left edge, then the outline, which
// must come last because the fill covers the whole surface.
QzPixelSurface qzDrawSliderHandle()
{
    QzPixelSurface surface(6, 12);
    CDrawContext context(nullptr, &surface);
    fill(context, CRect(0, 0, 6, 12), {60, 66, 96, 255});
    line(context, 1, 1, 1, 10, {150, 156, 190, 255});
    context.setFrameColor({20, 22, 40, 255});
    context.drawRect(CRect(0, 0, 6, 12));
    return surface;
}

QzPixelSurface qzDrawSliderTrack()
{
    QzPixelSurface surface(180, 12);
    CDrawContext context(nullptr, &surface);
    // Twelve rows, so dividing by 11 takes the gradient exactly from the first colour to the
    // second. The groove and the outline go on top of it.
    for (int y = 0; y < 12; ++y)
        line(context, 0, y, 179, y, mix({205, 209, 220, 255}, {236, 238, 243, 255}, y / 11.0f));
    line(context, 3, 6, 176, 6, {120, 124, 150, 255});
    context.setFrameColor({130, 134, 156, 255});
    context.drawRect(CRect(0, 0, 180, 12));
    return surface;
}

// Works down the page with y, which each heading and entry moves on, so a change in one block
// shifts all that follows. The captions at the top and the logos at the bottom have fixed places
// instead.
QzPixelSurface qzDrawHelpPage(QzArtworkTexts* record)
{
    constexpr int width = cEditorWidth, height = cEditorHeight;
    QzPixelSurface surface(width, height, qzPixelOf(cPaper));
    CDrawContext context(nullptr, &surface);
    // Captions on the lines of the four texts the editor puts there (at
    // x = 66 and x = 217), right-aligned to end a few pixels before them;
    // they are recorded where asked.
    constexpr CCoord textGap = 6;
    const struct
    {
        CCoord left, top, right;
        const char* caption;
    } captions[] = {{0, 2, 66 - textGap, "Program:"},
                    {0, 17, 66 - textGap, "Version:"},
                    {150, 2, 217 - textGap, "Web:"},
                    {150, 17, 217 - textGap, "Email:"}};
    for (const auto& c : captions)
    {
        // The height comes from kNormalFont although the caption is drawn in kNormalFontSmaller,
        // so changing the caption's font does not change its box.
        const CRect rect(c.left, c.top, c.right, c.top + qzStandardFontSize(kNormalFont) + 2);
        if (record != nullptr)
            record->texts.push_back({c.caption, kNormalFontSmaller, kBoldFace, rect, kRightText});
        // Captions are drawn whether or not they are recorded; drawTexts has no effect on this
        // page.
        context.setFont(kNormalFontSmaller, 0, kBoldFace);
        context.setFontColor(cInk);
        context.drawString(c.caption, rect, false, kRightText);
    }
    line(context, 4, 36, width - 5, 36, cTitleBarEdge);

    CCoord y = 42;
    text(context, 4, y, "Parameters", kNormalFontBig, kBoldFace, cHeadingInk);
    y += 18;
    text(context, 8, y, "For each band X (X = 1 to 24):", kNormalFontSmaller, kBoldFace,
         cHeadingInk);
    y += 14;
    for (const HelpEntry& entry : cBandEntries)
        y = drawEntry(context, y, entry);
    y += 4;
    text(context, 8, y, "Global:", kNormalFontSmaller, kBoldFace, cHeadingInk);
    y += 14;
    for (const HelpEntry& entry : cGlobalEntries)
        y = drawEntry(context, y, entry);

    y += 6;
    line(context, 4, y, width - 5, y, cTitleBarEdge);
    y += 4;
    text(context, 4, y, "Notices", kNormalFontSmaller, kBoldFace, cHeadingInk);
    y += 13;
    const char* const notices[] = {
        "QzTympora is provided as is, without warranty of any kind; see the licence that comes "
        "with it.",
        "VST is a trademark of Steinberg Media Technologies GmbH. All other names belong to their "
        "owners.",
        "Click anywhere on this page below the captions at the top to return to the editor.",
    };
    // The heading above left a larger bold font in the context, and wrap needs the font the
    // notices are drawn in. The text calls in the loop set this same font again, so it also holds
    // for the next notice.
    context.setFont(kNormalFontVerySmall, 0, kNormalFace);
    for (const char* notice : notices)
        for (const std::string& l : wrap(context, notice, width - 90))
        {
            text(context, 8, y, l.c_str(), kNormalFontVerySmall, kNormalFace, cInk);
            y += 11;
        }
    // Two small logos at the bottom right: the maker's and the effect's.
    const CCoord logoTop = height - 44;
    const QzPixelSurface maker = qzDrawMarker(36, {142, 158, 182, 255}, {60, 66, 96, 255});
    const QzPixelSurface effect = qzDrawMarker(36, {230, 230, 255, 255}, {120, 120, 160, 255});
    for (int ly = 0; ly < 36; ++ly)
        for (int lx = 0; lx < 36; ++lx)
        {
            // White pixels are skipped so that the paper colour shows around the circles instead
            // of a white square.
            if (maker.at(lx, ly) != 0xFFFFFFFFu)
                surface.at(width - 88 + lx, logoTop + ly) = maker.at(lx, ly);
            if (effect.at(lx, ly) != 0xFFFFFFFFu)
                surface.at(width - 46 + lx, logoTop + ly) = effect.at(lx, ly);
        }
    // The letters must follow the copying of the circles, which would otherwise cover them. The
    // box is as wide as the circle, 36 pixels, so the text is centred on it.
    text(context, width - 88, logoTop + 12, "Qz", kNormalFont, kBoldFace, cWhite, kCenterText, 36);
    text(context, width - 46, logoTop + 12, "Tym", kNormalFontSmaller, kBoldFace, cHeadingInk,
         kCenterText, 36);
    return surface;
}
