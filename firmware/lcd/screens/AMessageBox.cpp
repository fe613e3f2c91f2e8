/*
 * Lays out the dialog's boxed message: an outer box, an inner box inset by 3 and the message inset
 * by 6, all taken from the same band of the screen. Draw paints them outer to inner, each over the
 * one before.
 */
#include "firmware/lcd/screens/AMessageBox.h"

#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/screens/AScreen.h"

namespace
{
    ARect Inset(ARect r, int n)
    {
        r.Contract(n);
        return r;
    }

    ARect OuterBoxBounds(const ASize& size)
    {
        // Top 29 and height the display height less 63; for a 240-high display the box is 177
        // high.
        return ARect(0, 29, size.fWidth, size.fHeight - 63);
    }
}

AMessageBox::AMessageBox(AScreen* screen, const std::string& message)
    : fOuterBox(OuterBoxBounds(screen->Size()), screen, kDisplayColorMidnight),
      fInnerBox(Inset(OuterBoxBounds(screen->Size()), 3), screen, kDisplayColorSteelBlue),
      fMessage(Inset(OuterBoxBounds(screen->Size()), 6), message, &fInnerBox)
{
}

void AMessageBox::InitializeLook()
{
    fOuterBox.SetHas3dLook(true);
    fInnerBox.SetHas3dLook(true);
    fInnerBox.Frame(true, 1);
    fInnerBox.SetFrameColor(kDisplayColorBlack);
    fMessage.SetTextColor(kDisplayColorSilver);
    fMessage.SetTextSizeInPixels(16);
}

void AMessageBox::Draw(ADisplay& display)
{
    fOuterBox.Draw(display);
    fInnerBox.Draw(display);
    fMessage.Draw(display);
}
