#pragma once

#include <string>

#include "firmware/lcd/controls/AScreenControl.h"
#include "firmware/lcd/controls/AScreenDial.h"
#include "firmware/lcd/widgets/AScreenText.h"

// A soft-key button: a label line on top, a value line below it and a small percentage dial
// at the right edge. In label-only mode it shows just the label, in the value line's place,
// and no dial.
class AScreenButton : public AScreenControl
{
public:
    enum Adjustment
    {
        kNarrow = -1,
        kWiden = 1
    };

    AScreenButton(const ARect& bounds, std::string label, AScreenWidget* parent);
    AScreenButton(const AScreenButton&) = delete;
    AScreenButton& operator=(const AScreenButton&) = delete;

    void Draw(ADisplay& display) override;
    // Marks the button, the value line and, unless label-only, the label and the dial.
    void SetDirty() override;
    // A disabled button takes only a request to deselect.
    void Select(bool selected) override;
    // The whole button, or only the value line in label-only mode; never one of its parts.
    AScreenWidget* ScreenWidgetAtPoint(const APoint& point) const override;
    bool IsDragable() override;

    using AScreenControl::SetValue;
    // Refused in label-only mode. Otherwise the base range check decides, and the value line
    // shows v either way.
    bool SetValue(int value) override;
    // The value line's text; ignored in label-only mode.
    void SetValue(const std::string& text);
    // A copy of the value line's text.
    std::string Value() const;

    // True only when the button is enabled and selected.
    virtual bool Selected() const;

    void SetLabel(std::string label);
    const std::string& Label() const;
    // The dial's position (wrapped into [0, 1]).
    void SetPercentage(float percentage);
    void SetLabelOnly(bool on);
    bool LabelOnly() const { return fLabelOnly; }
    void SetTextSizeInPixels(int pixels);
    ARect ValueTextBounds() const;
    // Widens (or narrows) the label and the value line by the dial's 31 pixels.
    void AdjustForDataDial(Adjustment adjustment);

    // The parts, for the screen that lays out and draws the soft keys.
    const AScreenText& LabelText() const { return fLabel; }
    const AScreenText& ValueText() const { return fValueLine; }
    const AScreenDial& Dial() const { return fDial; }

private:
    bool fLabelOnly = false;
    AScreenText fLabel;
    AScreenText fValueLine;
    AScreenDial fDial;
};
