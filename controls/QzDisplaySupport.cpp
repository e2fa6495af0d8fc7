/*
 * Gives the displays a surface to draw on and passes their edit gestures to the frame; both
 * functions accept a null frame.
 */
#include "QzDisplaySupport.h"

#include "CBitmap.h"
#include "CFrame.h"

COffscreenContext* qzMakeDisplayOffscreen(CDrawContext* context, CFrame* frame)
{
    CBitmap* background = frame != nullptr ? frame->getBackground() : nullptr;
    if (background != nullptr && background->isLoaded())
        return new COffscreenContext(context, background);
    // The size comes from the shown surface so that the pixels assigned below fit the new one.
    const QzPixelSurface& shown = context->getSurface();
    auto* offscreen = new COffscreenContext(context->getFrame(), shown.width, shown.height);
    offscreen->getSurface().pixels = shown.pixels;
    return offscreen;
}

void qzAnnounceEdits(CFrame* frame, const QzParameterOfTag& parameterOfTag, const int32_t* tags,
                     int count, bool begin)
{
    if (frame == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        // Without a translation the tag is the index, so a negative tag is skipped too.
        const int32_t index = parameterOfTag ? parameterOfTag(tags[i]) : tags[i];
        if (index < 0)
            continue;
        if (begin)
            frame->beginEdit(index);
        else
            frame->endEdit(index);
    }
}
