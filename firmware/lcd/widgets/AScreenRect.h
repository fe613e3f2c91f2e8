#pragma once

#include "firmware/lcd/widgets/AScreenWidget.h"

// The simplest widget: a rectangle filled with its erase colour, with frame, 3-D look and
// selection frame as set.
class AScreenRect : public AScreenWidget
{
public:
    // Bounds (0, 0, 10, 10), no parent, filled black.
    AScreenRect();
    AScreenRect(const ARect& bounds, AScreenWidget* parent, DisplayColors color);

    void Draw(ADisplay& display) override;
};
