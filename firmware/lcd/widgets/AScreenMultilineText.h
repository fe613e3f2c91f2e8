#pragma once

#include "firmware/lcd/widgets/AScreenText.h"

// Text wrapped and fitted into a rectangle (at most ten lines). It draws in the display's
// current typeface and leaves its justification, height and style on the display.
class AScreenMultilineText : public AScreenText
{
public:
    AScreenMultilineText(const ARect& bounds, const std::string& text, AScreenWidget* parent);
    AScreenMultilineText(const ARect& bounds, const std::string& text, DisplayJustify justification,
                         AScreenWidget* parent);

    void Draw(ADisplay& display) override;
};
