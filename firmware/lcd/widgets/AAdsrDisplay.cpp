/*
 * Draws an envelope shape as five connected lines between six computed corners. The setters only
 * store a value and mark the widget dirty; Draw skips all work while it is clean.
 */
#include "firmware/lcd/widgets/AAdsrDisplay.h"

#include "firmware/lcd/display/ADisplay.h"

AAdsrDisplay::AAdsrDisplay(const ARect& bounds, AScreenWidget* parent)
    : AScreenWidget(bounds, parent, kDisplayColorNavy, kDisplayColorBlack, kDisplayColorWhite)
{
}

AAdsrDisplay::~AAdsrDisplay() = default;

void AAdsrDisplay::SetAttack(float attack)
{
    fAttack = attack;
    SetDirty();
}

void AAdsrDisplay::SetDecay(float decay)
{
    fDecay = decay;
    SetDirty();
}

void AAdsrDisplay::SetSustain(float sustain)
{
    fSustain = sustain;
    SetDirty();
}

void AAdsrDisplay::SetRelease(float release)
{
    fRelease = release;
    SetDirty();
}

void AAdsrDisplay::Points(APoint (&points)[6]) const
{
    const ARect& bounds = Bounds();
    // Integer division, so a width of 203 gives a quarter of 50.
    const int quarter = bounds.Width() / 4;
    const int baseline = bounds.Bottom() - 1;
    points[0] = APoint(bounds.Left(), baseline);
    // Example: a quarter of 50 and an attack of 0.25 put the peak 12 pixels right of the left
    // edge, because 12.5 is cut toward zero.
    points[1] = APoint(points[0].fX + static_cast<int>(static_cast<float>(quarter) * fAttack), bounds.Top() + 1);
    // The sustain level runs from the baseline (0) to one pixel below the top (1). Example: a
    // height of 100 and 0.5 give 49 pixels above the baseline.
    points[2] = APoint(points[1].fX + static_cast<int>(static_cast<float>(quarter) * fDecay),
                       static_cast<int>(static_cast<float>(baseline) - fSustain * static_cast<float>(bounds.Height() - 2)));
    points[3] = APoint(points[2].fX + quarter, points[2].fY);
    points[4] = APoint(points[3].fX + static_cast<int>(static_cast<float>(quarter) * fRelease), baseline);
    points[5] = APoint(bounds.Right(), baseline);
}

void AAdsrDisplay::Draw(ADisplay& display)
{
    if (!IsDirty())
        return;
    AScreenWidget::Draw(display);
    // Restored afterwards so that the color and line width do not carry over to later drawing.
    const ADisplayState saved = display.State();
    APoint points[6] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}};
    Points(points);
    display.SetColor(kDisplayColorBlack);
    display.SetLineWidth(2);
    // Five segments join six points, each from point i to point i + 1.
    for (int i = 0; i < 5; ++i)
    {
        display.MoveTo(points[i]);
        display.LineTo(points[i + 1]);
    }
    display.SetState(saved);
    ClearDirty();
}
