// The "First shown channel" cell of the parameter grid: a cell like the
// others (label, value text, slider) for the editor's own choice of the
// bands shown, which is no plug-in parameter. Its value is the 0-based
// first shown band, 0..21, shown as 1..22.
// User-interface thread. The controls exist between the editor's open and
// close; the cell only addresses them, the page owns them.
#pragma once

#include "QzGuiTypes.h"
#include "QzParameter.h"
#include "QzParameterCell.h"

#include <cstdint>

class CHorizontalSlider;
class CParamDisplay;
class QzPage;
class QzTextLink;

class QzChannelCell
{
public:
    // Last choice: bands 22 to 24.
    static constexpr int cNumOfChannelSteps = 21;

    QzChannelCell();

    // The label, the value display and the slider, added to the page in
    // this order at the cell's origin, showing channel; the slider reports
    // to the page with tag.
    void create(QzPage* page, const QzParameterCell::Artwork& artwork, long tag,
                const CPoint& origin, std::int32_t channel);
    // Slider and value display at the step of channel.
    void showChannel(std::int32_t channel);
    // The editor closed: the page released the controls.
    void forget();

    // The channel a slider value stands for: clamped to 0..1, then the
    // nearest whole step.
    std::int32_t channelOfValue(float value) const;
    const QzParameter& getParameter() const { return channelParameter; }

    CHorizontalSlider* getSlider() const { return slider; }
    CParamDisplay* getDisplay() const { return display; }
    QzTextLink* getLabel() const { return label; }

    // The value display's text conversion: the channel of value, counted
    // from 1.
    static void channelStringConvert(float value, char* text, void* cell);

private:
    QzParameter channelParameter;
    QzTextLink* label = nullptr;
    CParamDisplay* display = nullptr;
    CHorizontalSlider* slider = nullptr;
};
