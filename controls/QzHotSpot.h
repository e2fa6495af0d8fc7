// An invisible control that tells its listener of every left click inside
// its rectangle; the listener acts on the tag. Its value never changes.
// User-interface thread only.
#pragma once

#include "CControl.h"

class QzHotSpot : public CControl
{
public:
    QzHotSpot(const CRect& size, CControlListener* listener, int32_t tag);
    ~QzHotSpot() override;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
};
