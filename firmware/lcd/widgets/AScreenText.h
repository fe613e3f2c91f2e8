#pragma once

#include <string>

#include "firmware/lcd/widgets/AScreenWidget.h"
#include "firmware/lcd/display/DisplayJustify.h"
#include "firmware/lcd/display/DisplayTextStyles.h"

// One line of text in a rectangle: every label, value field, caption and table cell of the LCD.
// Each setter that changes the look marks the widget dirty (also when the value is unchanged).
class AScreenText : public AScreenWidget
{
public:
    // Leaves the display's current text height in place.
    static constexpr int kSizeTextToBounds = -1;

    // Bounds (0, 0, 40, 16), no parent.
    AScreenText();
    AScreenText(const ARect& bounds, const std::string& text, AScreenWidget* parent);
    AScreenText(const ARect& bounds, const std::string& text, DisplayJustify justification, AScreenWidget* parent);
    // Joins the source's parent as a further child, then takes the source's settings.
    AScreenText(const AScreenText& other);
    // The widget settings (not parent or children), then text, justification, height, typeface,
    // style and the dragable flag.
    AScreenText& operator=(const AScreenText& other);

    void SetToDefaults();

    void SetText(const std::string& text);
    void SetJustification(DisplayJustify justification);
    void SetTextSizeInPixels(int height);
    void SetTextStyle(DisplayTextStyles style);
    void SetTypeface(const std::string& typeface);
    const std::string& Text() const { return fText; }

    DisplayJustify Justification() const { return fJustification; }
    int TextSizeInPixels() const { return fTextHeight; }
    DisplayTextStyles TextStyle() const { return fTextStyle; }
    const std::string& Typeface() const { return fTypeface; }

    // Does not redraw.
    void SetDragable(bool dragable) { fDragable = dragable; }
    bool IsDragable() override { return fDragable; }

    void Draw(ADisplay& display) override;

protected:
    // Sets the display to the text's justification, height (unless sized to the bounds) and style.
    void ApplyTextSettings(ADisplay& display) const;

    std::string fText;
    DisplayJustify fJustification = kJustifyLeft;
    int fTextHeight = kSizeTextToBounds;
    std::string fTypeface = "Arial";
    DisplayTextStyles fTextStyle = kTextStyleBold;
    bool fDragable = false;
};
