#pragma once

#include "firmware/lcd/widgets/AScreenWidget.h"

// A small triangle pointing right, drawn with the pen colour inside the bounds less one pixel.
class ATriangle : public AScreenWidget
{
public:
    ATriangle(const ARect& bounds, AScreenWidget* parent);

    void Draw(ADisplay& display) override;
};
