// Pieces the band displays share: pixel positions from fractional plot
// coordinates, the surface they draw on before showing it, and the edit
// gestures they announce for their entries.
// User-interface thread only.
#pragma once

#include "CDrawContext.h"
#include "COffscreenContext.h"
#include "QzDisplayEntries.h"
#include "QzGuiTypes.h"

#include <cstdint>
#include <functional>

class CFrame;

// The host parameter index behind a display's tag, for the frame's
// beginEdit and endEdit; a negative index announces nothing.
using QzParameterOfTag = std::function<int32_t(int32_t tag)>;

// Furthest a display places a point outside its plot: far enough to be cut
// off by any plot, near enough that the renderer steps along a line to it
// quickly and no integer arithmetic overflows.
constexpr double cMaxPixelDistance = 32768.0;

// A pixel coordinate truncated toward zero from a fractional one. Values
// beyond cMaxPixelDistance (infinities among them) stop there; not a number
// gives `fallback`.
inline CCoord qzTruncatePixel(double v, CCoord fallback)
{
    if (v != v)
        return fallback;
    if (v > cMaxPixelDistance)
        v = cMaxPixelDistance;
    else if (v < -cMaxPixelDistance)
        v = -cMaxPixelDistance;
    return static_cast<CCoord>(v);
}

// A surface of the window's size starting with the frame's background
// bitmap, or, when the frame has none, with what the context shows now.
COffscreenContext* qzMakeDisplayOffscreen(CDrawContext* context, CFrame* frame);

// Announces the start (begin true) or the end of an edit gesture for each
// tag in order: the frame's beginEdit or endEdit with parameterOfTag(tag),
// or with the tag itself when there is no translation.
void qzAnnounceEdits(CFrame* frame, const QzParameterOfTag& parameterOfTag, const int32_t* tags,
                     int count, bool begin);
