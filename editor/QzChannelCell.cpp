/*
 * Builds and updates the cell that picks the first of the three bands shown. The controls work on
 * a normalised value, which channelParameter converts to and from the whole channel number. The
 * editor turns a slider report into a channel here, then shows that channel again so that the
 * handle lands on its step. Calls that touch the controls are valid only between create and
 * forget.
 */
#include "QzChannelCell.h"

#include "CBitmap.h"
#include "CHorizontalSlider.h"
#include "CParamDisplay.h"
#include "QzFont.h"
#include "QzPage.h"
#include "QzTextLink.h"

#include <cstdio>

namespace
{

// The channel cell's value display keeps the standard width.
constexpr CCoord cValueDisplayWidth = 45;
constexpr float cSliderZoomFactor = 10.0f;

} // namespace

QzChannelCell::QzChannelCell()
    : channelParameter(0.0f, static_cast<float>(cNumOfChannelSteps), 0.0f, "First shown channel",
                       "", QzParameter::cMappingInteger)
{
}

std::int32_t QzChannelCell::channelOfValue(float value) const
{
    // The negated test also catches NaN, which fails every comparison, so the conversion below
    // gets a value in 0..1. With 21 steps, 0 gives channel 0 and 1 gives channel 21.
    if (!(value > 0.0f))
        value = 0.0f;
    else if (value >= 1.0f)
        value = 1.0f;
    return static_cast<std::int32_t>(channelParameter.denormalize(value));
}

void QzChannelCell::channelStringConvert(float value, char* text, void* cell)
{
    std::snprintf(text, 256, "%i",
                  static_cast<const QzChannelCell*>(cell)->channelOfValue(value) + 1);
}

void QzChannelCell::create(QzPage* page, const QzParameterCell::Artwork& artwork, long tag,
                           const CPoint& origin, std::int32_t channel)
{
    const CCoord x = origin.x, y = origin.y;
    const CCoord trackWidth = static_cast<CCoord>(artwork.sliderTrack->getWidth());
    const CCoord sliderTop = y + qzStandardFontSize(kNormalFont);
    const float defaultValue = channelParameter.normalize(channelParameter.defaultValue);
    const float value = channelParameter.normalize(static_cast<float>(channel));

    label = new QzTextLink(CRect(x - 1, y, x, sliderTop), channelParameter.name, kNormalFontSmaller,
                           kBlackCColor, kBoldFace, kLeftText, true);
    page->addView(label);

    const CRect displayRect(x + trackWidth - cValueDisplayWidth, y + 1, x + trackWidth,
                            y + qzStandardFontSize(kNormalFontSmaller) + 2);
    display = new CParamDisplay(displayRect, artwork.background, 0);
    display->setFont(kNormalFontVerySmall);
    display->setFontColor(kBlackCColor);
    display->setBackColor(kWhiteCColor);
    display->setHoriAlign(kRightText);
    display->setBackOffset(CPoint(displayRect.left, displayRect.top));
    display->setDefaultValue(defaultValue);
    display->setValue(value);
    // The display keeps this pointer for its text, so the cell must stay at its address while the
    // display exists.
    display->setStringConvert(channelStringConvert, this);
    page->addView(display);

    slider = new CHorizontalSlider(
        CRect(x, sliderTop, x + trackWidth,
              sliderTop + static_cast<CCoord>(artwork.sliderTrack->getHeight())),
        page, tag, x, x + trackWidth - static_cast<CCoord>(artwork.sliderHandle->getWidth()),
        artwork.sliderHandle, artwork.sliderTrack, CPoint(0, 0), kLeft);
    slider->setTransparency(true);
    slider->setDrawTransparentHandle(true);
    slider->setDefaultValue(defaultValue);
    slider->setValue(value);
    slider->setZoomFactor(cSliderZoomFactor);
    // One channel per wheel step, 1/21 of the range, also for the fine step, as nothing lies
    // between two channels.
    const float channelStep = 1.0f / static_cast<float>(cNumOfChannelSteps);
    slider->setWheelInc(channelStep, channelStep);
    page->addView(slider);
}

void QzChannelCell::showChannel(std::int32_t channel)
{
    const float m = channelParameter.normalize(static_cast<float>(channel));
    display->setValue(m);
    slider->setValue(m);
}

void QzChannelCell::forget()
{
    label = nullptr;
    display = nullptr;
    slider = nullptr;
}
