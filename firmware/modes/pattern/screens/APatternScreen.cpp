/*
 * Shared pieces of the pattern screens: the base constructor sizes the header to the screen's
 * width, and static helpers style widgets, set drag identifiers, colour kit names and open the
 * clock labels into tabs.
 */
#include "firmware/modes/pattern/screens/APatternScreen.h"

#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/widgets/AScreenText.h"

const ASize APatternScreen::kBeatClockTotalsSize{32, 18};

APatternScreen::APatternScreen() : ASelectableFieldsScreen(), AScreenHeaderMixin(Size().fWidth, this)
{
}

APatternScreen::~APatternScreen() = default;

void APatternScreen::FixBeatClockLabelFrames(AScreenText& barLabel, AScreenText& beatLabel, ADisplay& display)
{
    const ADisplayState saved = display.State();
    display.SetColor(barLabel.EraseColor());
    // Saves the display state, draws three lines in the bar label's erase colour, then restores
    // the state. The first line runs along the bottom from the bar label's left to the beat
    // label's right. The other two are the beat label's right side and the bar label's left side,
    // both from the beat label's top down to that bottom line.
    const APoint corner(barLabel.Bounds().Left(), barLabel.Bounds().Bottom() - 1);
    const APoint right(beatLabel.Bounds().Right() - 1, corner.fY);
    display.MoveTo(corner);
    display.LineTo(right);
    display.MoveTo(right);
    display.LineTo(APoint(right.fX, beatLabel.Bounds().Top()));
    display.MoveTo(APoint(corner.fX, beatLabel.Bounds().Top()));
    display.LineTo(corner);
    display.SetState(saved);
}

void APatternScreen::SetFieldIdentifier(AScreenText& field, int32_t identifier)
{
    field.SetIdentifier(identifier);
    // A field with kNoIdentifier cannot be dragged; any other identifier makes it dragable.
    field.SetDragable(identifier != AScreenWidget::kNoIdentifier);
}

void APatternScreen::ShowKitName(AScreenText& field, const std::string& kit, bool kitFound)
{
    field.SetText(kit);
    field.SetTextColor(kitFound ? kDisplayColorWhite : kDisplayColorRed);
}

void APatternScreen::Style(AScreenWidget& widget, bool erase, DisplayColors eraseColor, DisplayColors textColor,
                           bool look3d, int textHeight)
{
    widget.SetErase(erase);
    widget.SetEraseColor(eraseColor);
    widget.SetTextColor(textColor);
    widget.SetHas3dLook(look3d);
    // A height of 0 or less keeps the current text size, and any widget that is not an AScreenText
    // ignores it.
    if (textHeight > 0)
        if (AScreenText* text = dynamic_cast<AScreenText*>(&widget))
            text->SetTextSizeInPixels(textHeight);
}
