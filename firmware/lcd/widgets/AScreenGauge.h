#pragma once

#include <string>

#include "firmware/lcd/display/ASize.h"
#include "firmware/lcd/controls/AScreenControl.h"

// A horizontal or vertical bar whose fill shows a level, nominally 0 to 1, optionally from a
// low value or from the centre, with an optional five-line thumb at the fill's moving end.
// Clicks and drags report the level under the pointer to the listeners; the gauge never
// changes its own level in answer to the pointer.
class AScreenGauge : public AScreenControl
{
public:
    enum Orientation
    {
        kHorizontal = 0, // the fill grows to the right
        kVertical = 1    // the fill grows upward
    };

    struct GaugeThumb
    {
        // The thumb's lines, outermost first.
        static const DisplayColors kColors[5];
    };

    // Inset of the fill from the bounds.
    static const ASize kFillBorder;
    static constexpr DisplayColors kDefaultColor = kDisplayColorNavy;

    AScreenGauge(const ARect& bounds, bool filled, AScreenWidget* parent);
    // Bounds (0, 0, 30, 16), filled, level 0.5, no parent.
    AScreenGauge();
    // Joins the source's parent; then assigned from it.
    AScreenGauge(const AScreenGauge& other);
    // Copies range, flags, orientation, both levels and the widget settings; not the integer
    // value, the control identifier, the listeners or the tick count.
    AScreenGauge& operator=(const AScreenGauge& other);

    void SetToDefaults();

    void Draw(ADisplay& display) override;
    AScreenWidget* ScreenWidgetAtPoint(const APoint& point) const override;
    bool MouseDragsAreProportionalToBounds() override;
    int32_t MouseDragProportion() override;
    bool IsDragable() override;
    bool MouseDrag(const APoint& point) override;
    bool MouseDown(const APoint& point) override;

    // The base range check; when it accepts, the level becomes v.
    bool SetValue(int value) override;
    // The level, limited to [0, 100]; listeners are not called.
    bool SetValue(float value) override;
    void SetValue(float low, float high);
    float FloatValue() const override;

    // 0 below 0 and for NaN, 100 above 100, else x.
    static float LimitValue(float x);

    // The level and the low value as text (default stream formatting).
    std::string Value() const;
    std::string LowValue() const;

    void DoDrawThumb(bool on) { fDrawThumb = on; }
    void SetOrientation(Orientation orientation) { fOrientation = orientation; }
    void SetNumTicks(int ticks) { fTicks = ticks; }
    void FillFromCenter(bool on);

    bool DrawsThumb() const { return fDrawThumb; }
    bool Filled() const { return fFilled; }
    bool FillsFromCenter() const { return fFillFromCenter; }
    Orientation GetOrientation() const { return fOrientation; }
    int NumTicks() const { return fTicks; }
    float LowFloatValue() const { return fLowValue; }

    // The ends of the fill: the smaller and the larger of low value and value, or the
    // stretch to the middle when filling from the centre.
    void Levels(float& low, float& high) const;
    ARect HorizontalFillBounds(const ASize& border) const;
    ARect VerticalFillBounds(const ASize& border) const;
    // The level under a point relative to the gauge's top-left corner.
    float NewLevelForPoint(const APoint& point) const;

private:
    void DrawHorizontal(ADisplay& display);
    void DrawVertical(ADisplay& display);
    void DrawThumb(ADisplay& display);

    bool fDrawThumb = false;
    bool fFilled;
    bool fFillFromCenter = false;
    Orientation fOrientation = kHorizontal;
    float fValue;
    float fLowValue = 0.0f;
    int fTicks = 0;
};
