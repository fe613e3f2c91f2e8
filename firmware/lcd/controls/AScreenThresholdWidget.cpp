/*
 * Draws a labelled horizontal bar that shows a float level, either filled or as a marker line,
 * with a caret beneath marking the threshold. The float SetValue stores the level without limit
 * and marks the widget dirty. The int SetValue first asks the base control, set up with a 0..1
 * range, and forwards only values it accepts. Level and threshold are fractions of the bar's
 * width, turned into pixels by Scaled. Draw works only while dirty, lays out label, bar and right
 * text from left to right, and restores the display state at the end.
 */
#include "firmware/lcd/controls/AScreenThresholdWidget.h"

#include <cmath>
#include <sstream>

#include "firmware/lcd/display/ADisplay.h"

namespace
{
    // trunc(extent * fraction) in single precision. The level has no limit, so a product no
    // int can hold (or NaN) is pinned instead of overflowing.
    int Scaled(int extent, float fraction)
    {
        const float product = static_cast<float>(extent) * fraction;
        if (std::isnan(product))
            return 0;
        // Example: a bar 300 wide at level 0.5 gives 150, and level 1e9 gives 1000000 rather than
        // an int overflow.
        if (product >= 1.0e6f)
            return 1000000;
        if (product <= -1.0e6f)
            return -1000000;
        return static_cast<int>(product);
    }
}

AScreenThresholdWidget::AScreenThresholdWidget(const ARect& bounds, const std::string& label, bool filled,
                                               AScreenWidget* parent)
    : AScreenControl(bounds, ARange(0, 1), 0, parent),
      fLabel(label),
      fFilled(filled),
      fLevel(static_cast<float>(AScreenControl::Value())),
      fThreshold(static_cast<float>(AScreenControl::Value()))
{
    Frame(false, 1);
}

void AScreenThresholdWidget::SetLabel(const std::string& label)
{
    fLabel = label;
    SetDirty();
}

bool AScreenThresholdWidget::SetValue(float value)
{
    fLevel = value;
    SetDirty();
    return true;
}

bool AScreenThresholdWidget::SetValue(int value)
{
    // When the base control rejects the value, the level and the dirty flag stay as they were.
    const bool accepted = AScreenControl::SetValue(value);
    if (accepted)
        SetValue(static_cast<float>(value));
    return accepted;
}

std::string AScreenThresholdWidget::Value() const
{
    std::ostringstream stream;
    stream << fLevel;
    return stream.str();
}

void AScreenThresholdWidget::Draw(ADisplay& display)
{
    if (!IsDirty())
        return;
    const ARect& b = Bounds();
    const ADisplayState saved = display.State();

    const std::string text = fSuffix.empty() ? fLabel : fLabel + " " + fSuffix;
    // Measured in the display's current font, which is whatever font the last text drawing on this
    // display set.
    const int labelWidth = display.StringWidth(text);
    const ARect labelRect(b.Left(), b.Top(), labelWidth + 2, b.Height());
    display.DrawMultilineText(labelRect, text);

    const int rightWidth = fRightText.empty() ? 0 : display.StringWidth(fRightText) + 4;
    // The bar takes the width that is left. Example: bounds 200 wide, a label 40 wide and right
    // text 30 wide (34 with its gap) leave 200 - 42 - 34 - 4 = 120.
    const ARect bar(labelRect.Right() + 2, b.Top(), b.Width() - (labelWidth + 2) - rightWidth - 4, b.Height());
    display.SetColor(kDisplayColorBlack);
    display.FillRect(bar);
    const ARect rightRect(bar.Right() + 2, b.Top(), rightWidth, b.Height());

    display.SetColor(kDisplayColorNavy);
    // The level starts at the bar's left edge; a level of 0.25 on a 120-wide bar spans 30 pixels.
    ARect level(bar.Left(), bar.Top(), Scaled(bar.Width(), fLevel), bar.Height());
    if (fFilled)
    {
        // Contract(1) pulls every edge in by one pixel, leaving a black rim of the bar around the
        // navy fill. Outline mode instead draws only a vertical line at the level's right edge,
        // one pixel short of top and bottom.
        level.Contract(1);
        display.FillRect(level);
    }
    else
    {
        display.MoveTo(APoint(level.Right(), level.Top() + 1));
        display.LineTo(APoint(level.Right(), level.Bottom() - 1));
    }

    display.SetColor(kDisplayColorBlack);
    // The caret is 5 pixels wide and is centred on the threshold position by the -2. It starts one
    // pixel below the level rectangle. The two lines run from its bottom corners up to its top
    // middle, forming a wedge.
    const ARect caret(bar.Left() + Scaled(bar.Width(), fThreshold) - 2, level.Bottom() + 1, 5, b.Height() - 1);
    const APoint tip(caret.Left() + 2, caret.Top());
    display.MoveTo(APoint(caret.Left(), caret.Bottom()));
    display.LineTo(tip);
    display.MoveTo(tip);
    display.LineTo(APoint(caret.Left() + 4, caret.Bottom()));

    if (!fRightText.empty())
        display.DrawMultilineText(rightRect, fRightText);

    display.SetState(saved);
    ClearDirty();
}
