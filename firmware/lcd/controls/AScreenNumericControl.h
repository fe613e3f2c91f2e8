#pragma once

#include "firmware/lcd/controls/AScreenControl.h"

// A value drawn as centred text, integer or fractional. Drags on a selected numeric control
// become data-dial events scaled to twice its range.
class AScreenNumericControl : public AScreenControl
{
public:
    AScreenNumericControl(const ARect& bounds, ARange range, float value, bool integerOnly,
                          AScreenWidget* parent);

    void Draw(ADisplay& display) override;
    bool MouseDragsAreProportionalToBounds() override;
    int32_t MouseDragProportion() override;
    bool IsDragable() override;
    bool MouseDown(const APoint& point) override;

    // SetValue(float(v)).
    bool SetValue(int value) override;
    // The integer range check on v truncated decides; when it accepts, the float value is v.
    bool SetValue(float value) override;
    float FloatValue() const override;

    void SetDisplayIntegerOnly(bool on) { fIntegerOnly = on; }
    bool DisplayIntegerOnly() const { return fIntegerOnly; }
    void SetTextSizeInPixels(int pixels) { fTextHeight = pixels; }
    int TextSizeInPixels() const { return fTextHeight; }

    // The text Draw shows.
    std::string Text() const;

private:
    bool fIntegerOnly = false;
    float fFloatValue = 0.0f;
    int fTextHeight;
};
