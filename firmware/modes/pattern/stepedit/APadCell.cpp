/*
 * Draws a pad label cell of the step-edit grid: a black body inset in the cell, its two corners on
 * the pad's direction side rounded off, and the pad name left-centred inside. SetName and
 * SetDirection mark the cell dirty, so Draw, which skips clean cells, repaints it.
 */
#include "firmware/modes/pattern/stepedit/APadCell.h"

#include "firmware/lcd/display/ADisplay.h"

APadCell::APadCell() : APadCell(ARect(0, 0, 10, 10), nullptr)
{
}

APadCell::APadCell(const ARect& bounds, AScreenWidget* parent) : AScreenWidget(bounds, parent)
{
    SetDirection(kPadDirectionUp);
}

APadCell::~APadCell() = default;

void APadCell::SetName(const char* name)
{
    // A null name is stored as an empty string.
    fName = name != nullptr ? name : "";
    SetDirty();
}

void APadCell::SetDirection(PadDirection direction)
{
    fDirection = direction;
    SetDirty();
}

ARect APadCell::Body() const
{
    const ARect& b = Bounds();
    // Bounds (0, 0, 40, 20) give a body of (3, 1, 32, 19), leaving 3 pixels at the left and 5 at
    // the right.
    return ARect(b.Left() + 3, b.Top() + 1, b.Width() - 8, b.Height() - 1);
}

void APadCell::Round(ADisplay& display, const ARect& body, int outerY, int innerY)
{
    const ARect& b = Bounds();
    // Clips the corners by drawing erase-colour lines from the cell's edge into the body, 3 pixels
    // into it on the outer row and 1 on the inner row, which gives each corner a small curve.
    display.SetColor(EraseColor());
    display.SetLineWidth(1);
    const struct
    {
        int fromX;
        int toX;
        int y;
    } lines[] = {{b.Left(), body.Left() + 3, outerY},
                 {b.Left(), body.Left() + 1, innerY},
                 {b.Right(), body.Right() - 3, outerY},
                 {b.Right(), body.Right() - 1, innerY}};
    for (const auto& line : lines)
    {
        display.MoveTo(APoint(line.fromX, line.y));
        display.LineTo(APoint(line.toX, line.y));
    }
}

void APadCell::Draw(ADisplay& display)
{
    if (!IsDirty())
        return;
    const ADisplayState saved = display.State();
    // The base widget draws first, and the body is then filled over it.
    AScreenWidget::Draw(display);
    const ARect& b = Bounds();
    const ARect body = Body();
    display.SetColor(kDisplayColorBlack);
    display.FillRect(body);
    // Up rounds the top corners and down the bottom ones; any other direction leaves the body
    // square.
    if (fDirection == kPadDirectionUp)
        Round(display, body, b.Top(), b.Top() + 1);
    else if (fDirection == kPadDirectionDown)
        Round(display, body, body.Bottom(), body.Bottom() - 1);
    // The text is inset 3 pixels from each side of the body and is as tall as the body.
    const ARect text(body.Left() + 3, body.Top(), body.Width() - 6, body.Height());
    display.SetJustification(kJustifyCentredLeft);
    display.SetTextHeight(text.Height());
    display.SetTextColor(TextColor());
    display.DrawText(text, fName);
    display.SetState(saved);
    ClearDirty();
}
