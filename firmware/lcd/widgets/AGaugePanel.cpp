/*
 * Shows a row of numbered vertical gauges with a label above each. The panel owns the gauges and
 * labels through unique_ptr and lists them in fGroup, which draws them. Index-taking methods
 * ignore an index that fails InRange, or answer empty or null for it.
 */
#include "firmware/lcd/widgets/AGaugePanel.h"

#include "firmware/lcd/display/ADisplay.h"

AGaugePanel::AGaugePanel(const ARect& bounds, AScreenWidget* parent)
    : AScreenWidget(bounds, parent, kDisplayColorNavy, kDisplayColorBlack, kDisplayColorWhite)
{
    // The panel does not clear its own area first.
    SetErase(false);
    // Example: a width of 358 gives gauges 20 pixels wide; each is placed 2 pixels after the
    // previous one, starting 4 pixels from the left.
    const int gaugeWidth = (bounds.Width() - 38) / 16;
    const int gaugeHeight = bounds.Height() - 30;
    for (int i = 0; i < kNumGauges; ++i)
    {
        const ARect gaugeBounds(bounds.Left() + 4 + i * (gaugeWidth + 2), bounds.Top() + 20, gaugeWidth, gaugeHeight);
        fGauges[i] = std::make_unique<AScreenGauge>(gaugeBounds, true, this);
        fGauges[i]->SetOrientation(AScreenGauge::kVertical);

        // 19 pixels above the gauge, one pixel wider on each side, showing the number i + 1.
        const ARect labelBounds(gaugeBounds.Left() - 1, gaugeBounds.Top() - 19, gaugeWidth + 2, 20);
        fLabels[i] = std::make_unique<AScreenText>(labelBounds, std::to_string(i + 1), kJustifyHorizontallyCentred, this);
        fLabels[i]->SetTextSizeInPixels(10);
        fLabels[i]->SetTextColor(kDisplayColorSilver);
        fLabels[i]->SetEraseColor(kDisplayColorSteelBlue);

        // The group gets raw pointers; the unique_ptr members keep ownership.
        fGroup.AddWidget(fGauges[i].get());
        fGroup.AddWidget(fLabels[i].get());
    }
}

AGaugePanel::~AGaugePanel() = default;

void AGaugePanel::DirtyAll()
{
    for (auto& gauge : fGauges)
        gauge->SetDirty();
    for (auto& label : fLabels)
        label->SetDirty();
    SetDirty();
}

void AGaugePanel::SetValue(int index, float value)
{
    if (!InRange(index))
        return;
    fGauges[index]->SetValue(value);
    // Marks every gauge, label and the panel itself, so the whole panel is redrawn.
    DirtyAll();
}

void AGaugePanel::SetValue(int index, float low, float high)
{
    if (!InRange(index))
        return;
    fGauges[index]->SetValue(low, high);
    DirtyAll();
}

void AGaugePanel::SetValues(float value)
{
    // Sets each gauge and leaves the panel's dirty flag as it was.
    for (auto& gauge : fGauges)
        gauge->SetValue(value);
}

void AGaugePanel::SetColor(int index, DisplayColors color)
{
    if (InRange(index))
        fGauges[index]->SetColor(color);
}

void AGaugePanel::ResetColors()
{
    for (auto& gauge : fGauges)
        gauge->SetColor(AScreenGauge::kDefaultColor);
}

void AGaugePanel::FillFromCenter(int index, bool fromCenter)
{
    if (InRange(index))
        fGauges[index]->FillFromCenter(fromCenter);
}

void AGaugePanel::DoDrawThumb(int index, bool drawThumb)
{
    if (InRange(index))
        fGauges[index]->DoDrawThumb(drawThumb);
}

std::string AGaugePanel::Value(int index) const
{
    return InRange(index) ? fGauges[index]->Value() : std::string();
}

std::string AGaugePanel::LowValue(int index) const
{
    return InRange(index) ? fGauges[index]->LowValue() : std::string();
}

AScreenGauge* AGaugePanel::Gauge(int index) const
{
    return InRange(index) ? fGauges[index].get() : nullptr;
}

AScreenText* AGaugePanel::Label(int index) const
{
    return InRange(index) ? fLabels[index].get() : nullptr;
}

void AGaugePanel::Draw(ADisplay& display)
{
    if (!IsDirty())
        return;
    AScreenWidget::Draw(display);
    const ADisplayState saved = display.State();
    // The group draws every gauge and label.
    fGroup.Draw(display);
    display.SetState(saved);
    ClearDirty();
}
