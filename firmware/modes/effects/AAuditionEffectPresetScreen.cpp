/*
 * Lays out and draws an effect bus's audition screen. The preset and effect names run across the
 * top. Below them is a steel-blue routing panel in which a kit box and a pattern box each join the
 * bus-state box through a short bar. The constructor fixes each widget's rectangle on a
 * 500-pixel-wide screen and its parent, then styles it. The setters only change text and colours,
 * and Display paints everything back to front. Only the two name fields join the selection group,
 * so only they can be highlighted.
 */
#include "firmware/modes/effects/AAuditionEffectPresetScreen.h"

#include "base/util/Utility.h"
#include "firmware/lcd/display/ADisplay.h"

namespace
{
    // Screen width in pixels. kWidth / 6 is 83 with integer division, so the Effect label covers x
    // 0 to 83 and the effect name takes the remaining 417.
    constexpr int kWidth = 500;

    void StyleText(AScreenText& text, int size, DisplayColors erase, bool look3d)
    {
        text.SetErase(true);
        text.SetEraseColor(erase);
        text.SetHas3dLook(look3d);
        text.SetTextSizeInPixels(size);
    }

    void StyleBox(AScreenRect& box)
    {
        box.SetFrameColor(kDisplayColorBlack);
        box.Frame(true, 2);
    }

    void StyleLabel(AScreenText& label, int size)
    {
        label.SetTextSizeInPixels(size);
        label.SetTextColor(kDisplayColorSilver);
    }
}

// The connectors span x 171 to 179. They bridge from the right edge of the kit and pattern boxes
// (6 + 165 = 171) to the bus state, which starts at x 178.
AAuditionEffectPresetScreen::AAuditionEffectPresetScreen()
    : fPresetNameText(ARect(0, 29, kWidth, 45), "<no preset>", kJustifyCentredLeft, this),
      fEffectLabel(ARect(0, 74, kWidth / 6, 24), "Effect", kJustifyHorizontallyCentred, this),
      fEffectNameText(ARect(kWidth / 6, 74, kWidth - kWidth / 6, 24), kDefaultEffectName, kJustifyLeft, this),
      fRoutingPanel(ARect(0, 98, kWidth, 108), this, kDisplayColorSteelBlue),
      fBusState(ARect(178, 110, 137, 84), "FREAK\nOFF", &fRoutingPanel),
      fKitBox(ARect(6, 117, 165, 27), &fRoutingPanel, kDisplayColorDeepBlue),
      fKitLabel(ARect(8, 119, 122, 23), "KIT", kJustifyBottomRight, &fKitBox),
      fPadsLabel(ARect(130, 119, 35, 22), "PADS", kJustifyBottomRight, &fKitBox),
      fKitConnector(ARect(171, 128, 8, 4), &fRoutingPanel, kDisplayColorBlack),
      fPatternBox(ARect(6, 157, 165, 27), &fRoutingPanel, kDisplayColorDeepBlue),
      fPatternLabel(ARect(8, 159, 110, 23), "PATTERN", kJustifyBottomRight, &fPatternBox),
      fTracksLabel(ARect(118, 159, 50, 22), "TRACKS", kJustifyBottomRight, &fPatternBox),
      fPatternConnector(ARect(171, 167, 8, 4), &fRoutingPanel, kDisplayColorBlack)
{
    StyleText(fPresetNameText, 28, kDisplayColorDeepBlue, true);
    StyleText(fEffectLabel, 16, kDisplayColorDeepBlue, true);
    fEffectLabel.SetTextColor(kDisplayColorSilver);
    StyleText(fEffectNameText, 20, kDisplayColorDeepBlue, true);
    // The bus state is styled like a text field, but it is framed in black and drawn flat, without
    // the 3D look.
    StyleText(fBusState, 32, kDisplayColorDeepBlue, false);
    fBusState.SetFrameColor(kDisplayColorBlack);
    fBusState.Frame(true, 2);
    StyleBox(fKitBox);
    StyleBox(fPatternBox);
    StyleLabel(fKitLabel, 18);
    StyleLabel(fPadsLabel, 12);
    StyleLabel(fPatternLabel, 18);
    StyleLabel(fTracksLabel, 12);
    fKitConnector.SetFrameColor(kDisplayColorBlack);
    fKitConnector.Frame(true, 1);
    fPatternConnector.SetFrameColor(kDisplayColorBlack);
    fPatternConnector.Frame(true, 1);
    fSelectionGroup.AddWidget(&fPresetNameText);
    fSelectionGroup.AddWidget(&fEffectNameText);
    SetFButtonsLabelOnly(true);
}

AAuditionEffectPresetScreen::~AAuditionEffectPresetScreen() = default;

void AAuditionEffectPresetScreen::SetEffectPresetName(const std::string& name)
{
    fPresetNameText.SetText(name);
}

void AAuditionEffectPresetScreen::SetEffectName(const std::string& name)
{
    fEffectNameText.SetText(name);
}

// Example: bus "freak" switched on shows "FREAK" over "ON" on a slate-blue ground and titles the
// screen "AUDITION FREAK". Switched off, it shows "OFF" on deep blue.
void AAuditionEffectPresetScreen::SetEffectOn(const std::string& busName, bool on)
{
    const std::string label = Utility::UpperCase(busName);
    fBusState.SetText(label + "\n" + (on ? "ON" : "OFF"));
    SetTitle("AUDITION " + label);
    fBusState.SetEraseColor(on ? kDisplayColorSlateBlue : kDisplayColorDeepBlue);
}

void AAuditionEffectPresetScreen::SelectEffectPresetName(bool selected)
{
    SelectField(fPresetNameText, selected);
}

void AAuditionEffectPresetScreen::SelectEffectName(bool selected)
{
    SelectField(fEffectNameText, selected);
}

// Later draws paint over earlier ones. The routing panel goes down before the bus state,
// connectors and boxes it holds, and each label comes after its box so the box's fill does not
// hide it.
void AAuditionEffectPresetScreen::Display(ADisplay& display)
{
    PreDraw(display);
    Header().Draw(display);
    fSelectionGroup.Draw(display);
    fEffectLabel.Draw(display);
    fRoutingPanel.Draw(display);
    fBusState.Draw(display);
    fKitConnector.Draw(display);
    DrawShadow(display, fKitConnector.Bounds());
    fPatternConnector.Draw(display);
    DrawShadow(display, fPatternConnector.Bounds());
    fKitBox.Draw(display);
    fKitLabel.Draw(display);
    fPadsLabel.Draw(display);
    fPatternBox.Draw(display);
    fPatternLabel.Draw(display);
    fTracksLabel.Draw(display);
    DrawShadow(display, fBusState.Bounds());
    DrawShadow(display, fKitBox.Bounds());
    DrawShadow(display, fPatternBox.Bounds());
    PostDraw(display);
}
