#pragma once

#include "base/messages/AMessage.h"
#include "firmware/lcd/display/ARect.h"

// One rectangle of the LCD (kind 10), e.g. the bounds of a widget that changed.
class ARectMessage : public AMessage
{
public:
    ARectMessage() : AMessage(10), fRect(0, 0, 0, 0) {}
    explicit ARectMessage(const ARect& rect) : AMessage(10), fRect(rect) {}
    ~ARectMessage() override;

    // "[x,y,width,height]".
    std::string MessageString() const override;

    const ARect& RectValue() const { return fRect; }

private:
    ARect fRect;
};
