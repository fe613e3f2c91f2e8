/*
 * Implements a gauge that fills part of its bounds horizontally or vertically, optionally with a
 * five-line thumb at the fill's leading edge, and turns mouse positions into new levels. Setters
 * clamp the values and mark the gauge dirty. Draw recomputes the fill rectangle on every call from
 * the bounds, the low and high values and the centre mode. MouseDown and MouseDrag pass the level
 * and its distance from the current value to NotifyListeners.
 */
#include "firmware/lcd/widgets/AScreenGauge.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "firmware/lcd/display/ADisplay.h"

const DisplayColors AScreenGauge::GaugeThumb::kColors[5] = {
    kDisplayColorSlateBlue, kDisplayColorSteelBlue, kDisplayColorPaleBlue, kDisplayColorSteelBlue,
    kDisplayColorNavy};

const ASize AScreenGauge::kFillBorder(3, 3);

namespace
{
    std::string FloatText(float value)
    {
        std::ostringstream stream;
        stream << value;
        return stream.str();
    }

    // trunc(extent * fraction) in single precision; the fraction is already limited to
    // [0, 100], so the product fits an int for every LCD extent.
    int Scaled(int extent, float fraction)
    {
        return static_cast<int>(static_cast<float>(extent) * fraction);
    }
}

AScreenGauge::AScreenGauge(const ARect& bounds, bool filled, AScreenWidget* parent)
    : AScreenControl(bounds, ARange(0, 1), 0, parent), fFilled(filled), fValue(static_cast<float>(AScreenControl::Value()))
{
    SetToDefaults();
}

AScreenGauge::AScreenGauge()
    : AScreenControl(ARect(0, 0, 30, 16), ARange(0, 1), 0, nullptr), fFilled(true), fValue(0.5f)
{
    SetToDefaults();
}

AScreenGauge::AScreenGauge(const AScreenGauge& other)
    : AScreenControl(other.Bounds(), other.Range(), 0, other.Parent()), fFilled(other.fFilled), fValue(0.0f)
{
    *this = other;
}

AScreenGauge& AScreenGauge::operator=(const AScreenGauge& other)
{
    if (this == &other)
        return *this;
    SetRange(other.Range());
    fDrawThumb = other.fDrawThumb;
    fFilled = other.fFilled;
    fFillFromCenter = other.fFillFromCenter;
    fOrientation = other.fOrientation;
    SetValue(other.fLowValue, other.fValue);
    CopySettingsFrom(other);
    RedrawAll();
    return *this;
}

void AScreenGauge::SetToDefaults()
{
    SetColor(kDefaultColor);
    DoDrawThumb(false);
    SetErase(true);
    FillFromCenter(false);
    Frame(false, 1);
    SetOrientation(kHorizontal);
}

bool AScreenGauge::SetValue(int value)
{
    const bool accepted = AScreenControl::SetValue(value);
    // The float value changes only when the base control accepts the integer.
    if (accepted)
        SetValue(static_cast<float>(value));
    return accepted;
}

bool AScreenGauge::SetValue(float value)
{
    fValue = LimitValue(value);
    SetDirty();
    return true;
}

void AScreenGauge::SetValue(float low, float high)
{
    fLowValue = LimitValue(low);
    fValue = LimitValue(high);
    SetDirty();
}

float AScreenGauge::FloatValue() const
{
    return fValue;
}

float AScreenGauge::LimitValue(float x)
{
    if (std::isnan(x) || x < 0.0f)
        return 0.0f;
    if (x > 100.0f)
        return 100.0f;
    return x;
}

std::string AScreenGauge::Value() const
{
    return FloatText(fValue);
}

std::string AScreenGauge::LowValue() const
{
    return FloatText(fLowValue);
}

void AScreenGauge::FillFromCenter(bool on)
{
    fFillFromCenter = on;
    SetDirty();
}

void AScreenGauge::Levels(float& low, float& high) const
{
    low = std::min(fLowValue, fValue);
    high = std::max(fLowValue, fValue);
    if (fFillFromCenter)
    {
        // Filling from the centre anchors one end at 0.5. Below it, the fill runs from the value
        // up to 0.5; at or above it, the fill runs from 0.5 up to the larger of the two stored
        // values.
        if (fValue < 0.5f)
        {
            high = 0.5f;
            low = fValue;
        }
        else
        {
            low = 0.5f;
        }
    }
}

ARect AScreenGauge::HorizontalFillBounds(const ASize& border) const
{
    const ARect& b = Bounds();
    int x = b.Left() + border.fWidth;
    const int y = b.Top() + border.fHeight;
    int width = b.Width() - 2 * border.fWidth;
    const int height = b.Height() - 2 * border.fHeight;
    const bool fromCentreBelowHalf = fFillFromCenter && fValue < 0.5f;
    // The thumb takes five pixels at the fill's far end. Below half in centre mode it sits at the
    // near end instead, so the fill starts five pixels later.
    if (fDrawThumb)
    {
        width -= 5;
        if (fromCentreBelowHalf)
            x += 5;
    }
    float low = 0.0f;
    float high = 0.0f;
    Levels(low, high);
    const int a = Scaled(width, low);
    const int c = Scaled(width, high);
    // Example: bounds 30 wide with a border of 3 leave 24, and the thumb leaves 19; levels 0 and
    // 0.5 give a fill 9 pixels wide at the left border.
    x += a;
    width = c - a;
    if (width <= 0)
        width = 1;
    return ARect(x, y, width, height);
}

ARect AScreenGauge::VerticalFillBounds(const ASize& border) const
{
    const ARect& b = Bounds();
    const int x = b.Left() + border.fWidth;
    int y = b.Top() + border.fHeight;
    const int width = b.Width() - 2 * border.fWidth;
    int height = b.Height() - 2 * border.fHeight;
    const bool fromCentreBelowHalf = fFillFromCenter && fValue < 0.5f;
    if (fDrawThumb)
    {
        // Vertically, the thumb's five pixels are taken at the top, or at the bottom when below
        // half in centre mode.
        y += 5;
        height -= 5;
        if (fromCentreBelowHalf)
            y -= 5;
    }
    float low = 0.0f;
    float high = 0.0f;
    Levels(low, high);
    const int a = Scaled(height, low);
    const int c = Scaled(height, high);
    // Vertical fills grow upward. Example: an inner height of 94 with levels 0.2 and 0.6 gives a =
    // 18 and c = 56, so the fill starts 38 pixels below the inner top and is 38 high.
    y += height - c;
    height = c - a;
    if (height <= 0)
        height = 1;
    return ARect(x, y, width, height);
}

void AScreenGauge::Draw(ADisplay& display)
{
    if (!IsDirty())
        return;
    AScreenControl::Draw(display);
    if (fOrientation == kHorizontal)
        DrawHorizontal(display);
    else if (fOrientation == kVertical)
        DrawVertical(display);
    DrawThumb(display);
    ClearDirty();
}

void AScreenGauge::DrawHorizontal(ADisplay& display)
{
    const ARect fill = HorizontalFillBounds(kFillBorder);
    display.SetColor(Color());
    if (fFilled)
        display.FillRect(fill);
    // Without a thumb, a line one pixel inside the fill's top and bottom marks its right edge; an
    // unfilled gauge shows only this line.
    if (!fDrawThumb)
    {
        display.MoveTo(APoint(fill.Right(), fill.Top() + 1));
        display.LineTo(APoint(fill.Right(), fill.Bottom() - 1));
    }
}

void AScreenGauge::DrawVertical(ADisplay& display)
{
    const ARect fill = VerticalFillBounds(kFillBorder);
    display.SetColor(Color());
    if (fFilled)
        display.FillRect(fill);
    if (!fDrawThumb)
    {
        // Without a thumb, a line one pixel below the fill's top marks its leading edge; an
        // unfilled gauge shows only this line.
        display.MoveTo(APoint(fill.Left(), fill.Top() + 1));
        display.LineTo(APoint(fill.Right(), fill.Top() + 1));
    }
}

void AScreenGauge::DrawThumb(ADisplay& display)
{
    if (!fDrawThumb)
        return;
    const bool fromCentreBelowHalf = fFillFromCenter && fValue < 0.5f;
    const ADisplayState saved = display.State();
    display.SetLineWidth(1);
    if (fOrientation == kVertical)
    {
        const ARect fill = VerticalFillBounds(ASize(1, 3));
        for (int i = 0; i < 5; ++i)
        {
            // The colours run from the line five pixels beyond the fill edge in towards it, so
            // navy lies next to the fill.
            const int y = fromCentreBelowHalf ? fill.Bottom() + 5 - i : fill.Top() - 5 + i;
            display.SetColor(GaugeThumb::kColors[i]);
            display.MoveTo(APoint(fill.Left(), y));
            display.LineTo(APoint(fill.Right(), y));
        }
    }
    else
    {
        const ARect fill = HorizontalFillBounds(ASize(3, 1));
        for (int i = 0; i < 5; ++i)
        {
            const int x = fromCentreBelowHalf ? fill.Left() - 5 + i : fill.Right() + 5 - i;
            display.SetColor(GaugeThumb::kColors[i]);
            display.MoveTo(APoint(x, fill.Top()));
            display.LineTo(APoint(x, fill.Bottom()));
        }
    }
    display.SetState(saved);
}

AScreenWidget* AScreenGauge::ScreenWidgetAtPoint(const APoint& point) const
{
    return Bounds().Contains(point) ? const_cast<AScreenGauge*>(this) : nullptr;
}

bool AScreenGauge::MouseDragsAreProportionalToBounds()
{
    return fDrawThumb;
}

int32_t AScreenGauge::MouseDragProportion()
{
    // The LCD component divides by this: never hand it zero or a negative extent.
    const int extent = fOrientation == kHorizontal ? Bounds().Width() : Bounds().Height();
    return extent > 0 ? extent : 1;
}

bool AScreenGauge::IsDragable()
{
    return true;
}

float AScreenGauge::NewLevelForPoint(const APoint& point) const
{
    const int w = Bounds().Width();
    const int h = Bounds().Height();
    if (fOrientation == kHorizontal)
    {
        // The point is treated as relative to the gauge. Example: in a gauge 40 wide, x = 10 gives
        // 0.25; vertically the scale is inverted, and y = 0 gives 1.
        if (point.fX <= 0)
            return 0.0f;
        if (point.fX >= w)
            return 1.0f;
        return static_cast<float>(point.fX) / static_cast<float>(w);
    }
    if (point.fY <= 0)
        return 1.0f;
    if (point.fY >= h)
        return 0.0f;
    return 1.0f - static_cast<float>(point.fY) / static_cast<float>(h);
}

bool AScreenGauge::MouseDown(const APoint& point)
{
    const float level = NewLevelForPoint(point);
    NotifyListeners(level, level - fValue);
    return true;
}

bool AScreenGauge::MouseDrag(const APoint& point)
{
    const float level = NewLevelForPoint(point);
    if (fTicks != 0)
    {
        const float step = 1.0f / static_cast<float>(fTicks);
        // A level counts as on a tick when it lies less than 0.01 above a multiple of the step.
        const bool onTick = fTicks > 0 && std::fmod(static_cast<double>(level), static_cast<double>(step)) < 0.01;
        // Example with 4 ticks, so a step of 0.25: from 0.5, a drag to 0.6 is dropped, while a
        // drag to 0.75 is on a tick and is sent, as is any move more than a step away.
        if (!onTick && std::fabs(level - fValue) <= step)
            return true;
        // A drag held at the top while the value is already 1 sends nothing more.
        if (level == 1.0f && fValue == 1.0f)
            return true;
    }
    NotifyListeners(level, level - fValue);
    return true;
}
