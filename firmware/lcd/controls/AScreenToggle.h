#pragma once

#include <string>

#include "firmware/lcd/controls/AScreenControl.h"

// A two-state control (value 0 or 1) showing its label on a ground that tells the state.
class AScreenToggle : public AScreenControl
{
public:
    struct ColorPair
    {
        DisplayColors fErase;
        DisplayColors fPen;
    };
    // Erase and pen colour by value: 0 navy on black, 1 black on navy.
    static const ColorPair kColors[2];

    AScreenToggle(const ARect& bounds, std::string label, AScreenWidget* parent);

    void Draw(ADisplay& display) override;

    const std::string& Label() const { return fLabel; }

private:
    std::string fLabel;
};
