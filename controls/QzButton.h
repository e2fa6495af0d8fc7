// A push button: a framed box with a centred caption that reports every
// left click inside it to its listener, as a hot spot does. The listener
// acts on the tag alone; the value never changes.
// User-interface thread only.
#pragma once

#include "CControl.h"

#include <cstdint>
#include <string>

class QzButton : public CControl
{
public:
    // The caption in the standard font, bold.
    QzButton(const CRect& size, CControlListener* listener, int32_t tag, const char* caption);
    ~QzButton() override;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;

    const std::string& getCaption() const { return caption; }
    // Where the caption is drawn (centred in it).
    CRect getCaptionRect() const;

private:
    std::string caption;
};
