/*
 * A widget that is only its erased rectangle in the given colour.
 */
#include "firmware/lcd/widgets/AScreenRect.h"

AScreenRect::AScreenRect() : AScreenRect(ARect(0, 0, 10, 10), nullptr, kDisplayColorBlack)
{
}

AScreenRect::AScreenRect(const ARect& bounds, AScreenWidget* parent, DisplayColors color)
    : AScreenWidget(bounds, parent)
{
    SetEraseColor(color);
}

void AScreenRect::Draw(ADisplay& display)
{
    if (!IsDirty())
        return;
    // Erasing is forced on at every draw, so turning it off from outside never lasts.
    SetErase(true);
    AScreenWidget::Draw(display);
    ClearDirty();
}
