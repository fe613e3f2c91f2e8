/*
 * Draws a right-pointing triangle outline only when the widget is dirty, after the base has drawn
 * its background.
 */
#include "firmware/modes/song/screens/ATriangle.h"

#include "firmware/lcd/display/ADisplay.h"

ATriangle::ATriangle(const ARect& bounds, AScreenWidget* parent)
    : AScreenWidget(bounds, parent, kDisplayColorNavy, kDisplayColorBlack, kDisplayColorWhite)
{
}

void ATriangle::Draw(ADisplay& display)
{
    if (!IsDirty())
        return;
    AScreenWidget::Draw(display);
    ARect r = Bounds();
    r.Contract(1);
    const APoint top(r.Left(), r.Top());
    // The tip sits on the right edge at half the contracted height; three separate segments close
    // the outline.
    const APoint tip(r.Right(), r.Top() + r.Height() / 2);
    const APoint bottom(r.Left(), r.Bottom());
    display.MoveTo(top);
    display.LineTo(tip);
    display.MoveTo(tip);
    display.LineTo(bottom);
    display.MoveTo(bottom);
    display.LineTo(top);
    ClearDirty();
}
