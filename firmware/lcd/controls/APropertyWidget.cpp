/*
 * Lays out and draws a property row from three children: the name text, the value text and the
 * gauge. SetBounds derives all their rectangles from the row's bounds and fNameFraction, so Init
 * and ShowGauge re-apply the bounds whenever the fraction or the gauge flag changes. SetDirty
 * passes the mark on to the children. Draw repaints them, erases the value area only when the
 * value changed, and draws a divider beside the name.
 */
#include "firmware/lcd/controls/APropertyWidget.h"

#include "firmware/lcd/display/ADisplay.h"

APropertyWidget::APropertyWidget(const ARect& bounds, std::string name, float nameFraction, std::string value,
                                 AScreenWidget* parent)
    : AScreenWidget(bounds, parent, kDisplayColorNavy, kDisplayColorBlack, kDisplayColorWhite),
      fName(ARect(), name, kJustifyRight, this),
      fValue(ARect(), value, kJustifyHorizontallyCentred, this),
      fGauge()
{
    Init(nameFraction);
}

APropertyWidget::APropertyWidget()
    : AScreenWidget(ARect(0, 0, 60, 44), nullptr, kDisplayColorNavy, kDisplayColorBlack, kDisplayColorWhite),
      fName(ARect(), "", this),
      fValue(ARect(), "", this),
      fGauge()
{
    Init(0.5f);
}

void APropertyWidget::Init(float nameFraction)
{
    fShowGauge = false;
    fNameFraction = nameFraction;
    // Re-applies the current bounds so the children get rectangles from the fraction just stored;
    // the constructors give them empty ones.
    SetBounds(Bounds());
    fGauge.SetColor(kDisplayColorSteelBlue);
    fGauge.DoDrawThumb(true);
}

APropertyWidget& APropertyWidget::operator=(const APropertyWidget& other)
{
    if (this == &other)
        return *this;
    fShowGauge = other.fShowGauge;
    fNameFraction = other.fNameFraction;
    // Each copied part is re-parented to this row; only the gauge is added as a child, under
    // identifier 100.
    fName = other.fName;
    fName.SetParent(this);
    fValue = other.fValue;
    fValue.SetParent(this);
    fGauge = other.fGauge;
    fGauge.SetParent(this);
    fGauge.SetIdentifier(kGaugeIdentifier);
    AddChild(&fGauge);
    CopySettingsFrom(other);
    RedrawAll();
    return *this;
}

void APropertyWidget::SetBounds(const ARect& bounds)
{
    AScreenWidget::SetBounds(bounds);

    // Width 200 with fraction 0.4 gives a name part 80 pixels wide and a value part 120 wide
    // starting at left + 80; the cast truncates.
    const int nameWidth = static_cast<int>(static_cast<float>(bounds.Width()) * fNameFraction);
    ARect name(bounds.Left(), bounds.Top(), nameWidth, bounds.Height());
    ARect value(bounds.Left() + nameWidth, bounds.Top(), bounds.Width() - nameWidth, bounds.Height());
    name.Contract(5);

    if (fShowGauge)
    {
        // The gauge is 1/2.5 of the contracted name height, sits 6 pixels above the row's bottom
        // and is indented 10, while the name keeps the upper half; a name height of 34 gives a
        // gauge 13 high and a name 17 high.
        const int gaugeHeight = static_cast<int>(static_cast<double>(name.Height()) / 2.5);
        const ARect gauge(name.Left() + 10, bounds.Bottom() - gaugeHeight - 6, name.Width() - 10, gaugeHeight);
        name.fSize.fHeight = name.Height() / 2;
        fGauge.SetBounds(gauge);
        fName.SetJustification(kJustifyLeft);
    }
    fName.SetBounds(name);

    value.Contract(5);
    fValue.SetBounds(value);
}

void APropertyWidget::Draw(ADisplay& display)
{
    AScreenWidget::Draw(display);
    fName.Draw(display);
    if (fShowGauge)
        fGauge.Draw(display);

    const ADisplayState saved = display.State();
    const ARect& b = Bounds();
    // Only a changed value gets its area erased first: from the split at the fraction, one pixel
    // in from the top and the bottom, in the value's erase colour. The state is restored before
    // the value draws.
    if (fValue.IsDirty())
    {
        const ARect area(static_cast<int>(static_cast<float>(b.Left()) + static_cast<float>(b.Width()) * fNameFraction),
                         b.Top() + 1, static_cast<int>(static_cast<float>(b.Width()) * (1.0f - fNameFraction)),
                         b.Height() - 2);
        display.SetEraseColor(fValue.EraseColor());
        display.EraseRect(area);
        display.SetState(saved);
    }
    fValue.Draw(display);

    display.SetColor(kDisplayColorBlack);
    display.SetLineWidth(1);
    // The divider sits 5 pixels right of the name's right edge; in a selected row it is one pixel
    // shorter at each end.
    const int split = fName.Bounds().Right() + 5;
    const int inset = Selected() ? 1 : 0;
    display.MoveTo(APoint(split, b.Top() + inset));
    display.LineTo(APoint(split, b.Bottom() - inset));

    display.SetState(saved);
    ClearDirty();
}

void APropertyWidget::SetDirty()
{
    AScreenWidget::SetDirty();
    fName.SetDirty();
    fValue.SetDirty();
    if (fShowGauge)
        fGauge.SetDirty();
}

void APropertyWidget::SetPropertyName(const std::string& name)
{
    fName.SetText(name);
    SetDirty();
}

void APropertyWidget::SetPropertyValue(const std::string& text, float level)
{
    fValue.SetText(text);
    // A hidden gauge keeps its old level until a value arrives while it is shown.
    if (fShowGauge)
        fGauge.SetValue(level);
    SetDirty();
}

void APropertyWidget::SetNameJustification(DisplayJustify justification)
{
    fName.SetJustification(justification);
    SetDirty();
}

void APropertyWidget::SetNameTextColor(DisplayColors color)
{
    fName.SetTextColor(color);
    SetDirty();
}

void APropertyWidget::SetValueEraseColor(DisplayColors color)
{
    // Turns erasing on so that the colour takes effect; the row is not marked dirty, so nothing
    // changes until the next redraw.
    fValue.SetErase(true);
    fValue.SetEraseColor(color);
}

void APropertyWidget::SetTextSizeInPixels(int pixels)
{
    fName.SetTextSizeInPixels(pixels);
    fValue.SetTextSizeInPixels(pixels);
}

void APropertyWidget::ShowGauge(bool show)
{
    fShowGauge = show;
    // The layout depends on the flag, so the bounds are re-applied before the redraw.
    SetBounds(Bounds());
    SetDirty();
}

void APropertyWidget::SetPropertyNumTicks(int ticks)
{
    fGauge.SetNumTicks(ticks);
}

void APropertyWidget::SetGaugeIdentifierString(std::string identifier)
{
    fGauge.SetControlIdentifierString(identifier);
}

void APropertyWidget::AddControlListener(AScreenControlListener* listener)
{
    // Listeners hear only from the gauge; the row itself reports nothing.
    fGauge.AddListener(listener);
}
