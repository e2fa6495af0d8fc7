// Receives a control's changes made by the user.
#pragma once

class CControl;
class CDrawContext;

class CControlListener
{
public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CDrawContext* context, CControl* control) = 0;
    // A double click on a control that passes double clicks on (a value
    // display); true when the listener acted on it.
    virtual bool controlDoubleClicked(CDrawContext* /*context*/, CControl* /*control*/)
    {
        return false;
    }
};
