/*
 * Creates the three controls of a grid cell and keeps them on the parameter its text binding
 * names. create stores the binding pointer and every later lookup goes through it, so a caller
 * changes the index in the binding first and calls rebind afterwards. Slider and value text get
 * their contents by different ways: the slider is given a normalised value, while the text is
 * asked from the plug-in when the display converts it.
 */
#include "QzParameterCell.h"

#include "CBitmap.h"
#include "CHorizontalSlider.h"
#include "CParamDisplay.h"
#include "QzEditedPlugin.h"
#include "QzFont.h"
#include "QzPage.h"
#include "QzParameter.h"
#include "QzTextLink.h"

#include <algorithm>
#include <cstdio>

namespace
{

constexpr CCoord cValueTextInset = 1;
// Probes of the normalised range for the widest value text.
constexpr int cValueTextProbes = 1000;
constexpr float cSliderZoomFactor = 10.0f;
constexpr float cWheelFraction = 0.01f;
constexpr float cFineWheelFraction = 0.001f;
constexpr int cLabelSize = 64;

CCoord widthOf(const CBitmap* bitmap)
{
    return bitmap != nullptr ? static_cast<CCoord>(bitmap->getWidth()) : 0;
}

CCoord heightOf(const CBitmap* bitmap)
{
    return bitmap != nullptr ? static_cast<CCoord>(bitmap->getHeight()) : 0;
}

} // namespace

// Since the text follows the plug-in's stored value, the plug-in must hold a new value before the
// display is redrawn.
void QzParameterCell::paramStringConvert(float /*value*/, char* text, void* binding)
{
    const auto* cell = static_cast<const TextBinding*>(binding);
    cell->plugin->getValueText(cell->index.load(), text);
}

void QzParameterCell::labelText(const QzParameter& facts, char* text, bool withSpaces)
{
    // The buffer must hold cLabelSize bytes, the bound of both calls; a longer label is cut. The
    // name Gain with the unit dB gives "Gain (dB)", and without a unit the parentheses go too.
    if (facts.unit[0] != 0)
        std::snprintf(text, cLabelSize, "%s (%s)%s", facts.name, facts.unit,
                      withSpaces ? "  " : "");
    else
        std::snprintf(text, cLabelSize, "%s%s", facts.name, withSpaces ? "  " : "");
}

float QzParameterCell::normalisedDefault(std::int32_t index) const
{
    const QzParameter& facts = binding->plugin->getParameterFacts(index);
    return facts.normalize(facts.defaultValue);
}

CCoord QzParameterCell::valueDisplayWidth(std::int32_t index) const
{
    // The probes must be measured in the font the display is given in create, or the width would
    // not fit its texts.
    const QzFont font(qzStandardFontSize(kNormalFontVerySmall), kNormalFace);
    int widest = 0;
    // Takes 1001 samples, both ends included, since the widest text may lie anywhere in the range.
    // A widest text of 40 pixels gives a display 43 wide.
    for (int k = 0; k <= cValueTextProbes; ++k)
    {
        char text[64] = {};
        binding->plugin->getValueTextAt(index, static_cast<float>(k) / cValueTextProbes, text);
        widest = std::max(widest, font.getStringWidth(text));
    }
    // One pixel more for a glyph reaching past its advance.
    return widest + 1 + 2 * cValueTextInset;
}

void QzParameterCell::create(QzPage* page, const Artwork& artwork, TextBinding* textBinding,
                             long tag, const CPoint& origin)
{
    // Set first: normalisedDefault and valueDisplayWidth below reach the plug-in through it. The
    // binding must outlive the display, which gets the same pointer.
    binding = textBinding;
    QzEditedPlugin* plugin = binding->plugin;
    const std::int32_t index = binding->index.load();
    const CCoord x = origin.x, y = origin.y;
    const CCoord trackWidth = widthOf(artwork.sliderTrack);
    const CCoord sliderTop = y + qzStandardFontSize(kNormalFont);
    const float defaultValue = normalisedDefault(index);
    const float value = plugin->getParameterValue(index);

    const CRect displayRect(x + trackWidth - valueDisplayWidth(index), y + 1, x + trackWidth,
                            y + qzStandardFontSize(kNormalFontSmaller) + 2);
    display = new CParamDisplay(displayRect, artwork.background, 0);
    display->setFont(kNormalFontVerySmall);
    display->setFontColor(kBlackCColor);
    display->setBackColor(kWhiteCColor);
    display->setHoriAlign(kRightText);
    display->setTextInset(cValueTextInset);
    // The background picture is shifted by the display's own position, so the part drawn behind
    // the text continues the window's picture.
    display->setBackOffset(CPoint(displayRect.left, displayRect.top));
    display->setDefaultValue(defaultValue);
    display->setValue(value);
    display->setStringConvert(paramStringConvert, binding);
    // The value display takes the wheel and double clicks for the cell.
    display->setListener(page);
    display->setTag(tag);
    page->addView(display);

    char text[cLabelSize];
    labelText(plugin->getParameterFacts(index), text, true);
    label = new QzTextLink(CRect(x - 1, y, x, sliderTop), text, kNormalFontSmaller, kBlackCColor,
                           kBoldFace, kLeftText, true);
    page->addView(label);

    // The handle's left edge travels from x to the track's right end less the handle's width, so
    // the handle stays on the track: a track 200 wide and a handle 20 wide give a travel of 180.
    slider = new CHorizontalSlider(
        CRect(x, sliderTop, x + trackWidth, sliderTop + heightOf(artwork.sliderTrack)), page, tag,
        x, x + trackWidth - widthOf(artwork.sliderHandle), artwork.sliderHandle,
        artwork.sliderTrack, CPoint(0, 0), kLeft);
    slider->setTransparency(true);
    slider->setDrawTransparentHandle(true);
    slider->setDefaultValue(defaultValue);
    slider->setValue(value);
    slider->setZoomFactor(cSliderZoomFactor);
    page->addView(slider);

    setWheelSteps(plugin->getParameterFacts(index));
}

void QzParameterCell::rebind()
{
    const std::int32_t index = binding->index.load();
    const QzParameter& facts = binding->plugin->getParameterFacts(index);
    const float defaultValue = normalisedDefault(index);
    const float value = binding->plugin->getParameterValue(index);
    char text[cLabelSize];
    labelText(facts, text, false);
    label->setText(text);
    // setText leaves the label clean; values that happen to be equal would
    // not redraw it otherwise.
    label->setDirty(true);
    slider->setDefaultValue(defaultValue);
    display->setDefaultValue(defaultValue);
    slider->setValue(value);
    display->setValue(value);
    setWheelSteps(facts);
    // The text comes from the new parameter even when the value is equal.
    display->setDirty(true);
}

void QzParameterCell::showValue(float value)
{
    slider->setValue(value);
    display->setValue(value);
}

void QzParameterCell::forget()
{
    display = nullptr;
    label = nullptr;
    slider = nullptr;
}

void QzParameterCell::setWheelSteps(const QzParameter& facts)
{
    float step = cWheelFraction;
    float fineStep = cFineWheelFraction;
    // A whole-number range of 0 to 4 gives steps of 0.25; the fine step is the same, since a
    // smaller one would fall between two whole values. The range test keeps the divisor from being
    // zero.
    if (facts.mapping == QzParameter::cMappingInteger && facts.maximum > facts.minimum)
        step = fineStep = 1.0f / (facts.maximum - facts.minimum);
    slider->setWheelInc(step, fineStep);
    display->setWheelInc(step, fineStep);
}
