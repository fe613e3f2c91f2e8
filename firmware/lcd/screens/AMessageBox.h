#pragma once

#include <string>

#include "firmware/lcd/widgets/AScreenMultilineText.h"
#include "firmware/lcd/widgets/AScreenRect.h"

class ADisplay;
class AScreen;

// The boxed message of the choice and confirmation screens: an outer and an inner box across
// the screen below the title bar, and the message within in silver.
class AMessageBox
{
public:
    AMessageBox(AScreen* screen, const std::string& message);
    AMessageBox(const AMessageBox&) = delete;
    AMessageBox& operator=(const AMessageBox&) = delete;

    // Gives the boxes their 3D look and frame and the message its colour and size.
    void InitializeLook();
    void Draw(ADisplay& display);

    AScreenRect fOuterBox;
    AScreenRect fInnerBox;
    AScreenMultilineText fMessage;
};
