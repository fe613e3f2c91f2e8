#pragma once

#include "firmware/lcd/widgets/AScreenText.h"

// Shared styling of the kit screens' texts.
namespace KitScreenLayout
{
    // Erasing on, in the erase colour, with the text colour and size; the 3-D look when asked.
    inline void Style(AScreenText& text, int size, DisplayColors erase, DisplayColors textColor, bool look3d)
    {
        text.SetErase(true);
        text.SetEraseColor(erase);
        text.SetTextColor(textColor);
        text.SetTextSizeInPixels(size);
        if (look3d)
            text.SetHas3dLook(true);
    }

    // The width of the kit name over the header row: the header's last 1.5 heights stay free.
    inline int KitNameWidth(int displayWidth, int headerHeight)
    {
        return static_cast<int>(static_cast<double>(displayWidth - 80) - 1.5 * headerHeight);
    }
}
