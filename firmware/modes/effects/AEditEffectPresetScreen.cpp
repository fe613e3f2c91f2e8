/*
 * Lays out and draws an effect bus's edit screen: the preset and effect names on top, and a
 * parameter panel split into two gauge columns and an on/off box. Callers push names and values
 * through the setters and give the name fields and gauges their identifiers. Gauges report drags
 * to the listener added with AddControlListener. Display paints the widgets back to front and
 * finishes with two black separator lines beside the second column.
 */
#include "firmware/modes/effects/AEditEffectPresetScreen.h"

#include "base/util/Utility.h"
#include "firmware/lcd/display/ADisplay.h"

namespace
{
    // 500-pixel width; kWidth / 6 = 83 divides the Effect label from the name field.
    constexpr int kWidth = 500;

    void StyleText(AScreenText& text, int size, DisplayColors erase, bool look3d)
    {
        text.SetErase(true);
        text.SetEraseColor(erase);
        text.SetHas3dLook(look3d);
        text.SetTextSizeInPixels(size);
    }

    void StyleGauge(AScreenGauge& gauge)
    {
        gauge.SetEraseColor(kDisplayColorBlack);
        gauge.SetColor(kDisplayColorSlateBlue);
        gauge.SetOrientation(AScreenGauge::kVertical);
        gauge.DoDrawThumb(true);
    }

    // Parameter labels use the columns' steel-blue fill as their erase colour, so the text sits
    // flush in its box.
    void StyleParamLabel(AScreenText& label)
    {
        StyleText(label, 14, kDisplayColorSteelBlue, false);
        label.SetTextColor(kDisplayColorSilver);
    }
}

// The columns split the panel at x 100 and 205: parameter one takes 0 to 100, parameter two 100 to
// 205, and the on/off box the remaining 295 pixels. Each gauge starts at y 112, below its 14-pixel
// label, and ends at y 178, inside the panel's bottom at 180.
AEditEffectPresetScreen::AEditEffectPresetScreen()
    : fPresetNameText(ARect(0, 29, kWidth, 36), "<no preset>", kJustifyCentredLeft, this),
      fEffectLabel(ARect(0, 65, kWidth / 6, 29), "Effect", kJustifyHorizontallyCentred, this),
      fEffectNameText(ARect(kWidth / 6, 65, kWidth - kWidth / 6, 29), kDefaultEffectName, kJustifyLeft, this),
      fParamPanel(ARect(0, 94, kWidth, 86), this, kDisplayColorSlateBlue),
      fFilterParamOneBox(ARect(0, 94, 100, 86), &fParamPanel, kDisplayColorSteelBlue),
      fFilterParamOneLabel(ARect(0, 94, 100, 14), "ParamOne", kJustifyHorizontallyCentred, &fFilterParamOneBox),
      fFilterParamOneGauge(ARect(34, 112, 30, 66), true, &fFilterParamOneBox),
      fFilterParamTwoBox(ARect(100, 94, 105, 86), &fParamPanel, kDisplayColorSteelBlue),
      fFilterParamTwoLabel(ARect(100, 94, 105, 14), "ParamTwo", kJustifyHorizontallyCentred, &fFilterParamTwoBox),
      fFilterParamTwoGauge(ARect(137, 112, 30, 66), true, &fFilterParamTwoBox),
      fOnOffBox(ARect(205, 94, kWidth - 205, 86), &fParamPanel, kDisplayColorSteelBlue),
      fOnOffText(ARect(222, 110, 79, 55), "OFF", &fOnOffBox)
{
    StyleText(fPresetNameText, 24, kDisplayColorDeepBlue, true);
    StyleText(fEffectLabel, 16, kDisplayColorDeepBlue, true);
    fEffectLabel.SetTextColor(kDisplayColorSilver);
    StyleText(fEffectNameText, 20, kDisplayColorDeepBlue, true);
    StyleParamLabel(fFilterParamOneLabel);
    StyleParamLabel(fFilterParamTwoLabel);
    StyleGauge(fFilterParamOneGauge);
    StyleGauge(fFilterParamTwoGauge);
    StyleText(fOnOffText, 32, kDisplayColorDeepBlue, false);
    fOnOffText.SetFrameColor(kDisplayColorBlack);
    fOnOffText.Frame(true, 2);
    // Only the two name fields can be highlighted through SelectField; the gauges are not in the
    // selection group.
    fSelectionGroup.AddWidget(&fPresetNameText);
    fSelectionGroup.AddWidget(&fEffectNameText);
    SetFButtonsTextSizeInPixels(11);
}

AEditEffectPresetScreen::~AEditEffectPresetScreen() = default;

void AEditEffectPresetScreen::SetEffectPresetName(const std::string& name)
{
    fPresetNameText.SetText(name);
}

void AEditEffectPresetScreen::SetEffectName(const std::string& name)
{
    fEffectNameText.SetText(name);
}

// Unlike the audition screen, the box shows only ON or OFF, and the bus name goes to the title,
// e.g. "EDIT FREAK".
void AEditEffectPresetScreen::SetEffectOn(const std::string& busName, bool on)
{
    fOnOffText.SetText(on ? "ON" : "OFF");
    SetTitle("EDIT " + Utility::UpperCase(busName));
    fOnOffText.SetEraseColor(on ? kDisplayColorSlateBlue : kDisplayColorDeepBlue);
}

void AEditEffectPresetScreen::SelectEffectPresetName(bool selected)
{
    SelectField(fPresetNameText, selected);
}

void AEditEffectPresetScreen::SelectEffectName(bool selected)
{
    SelectField(fEffectNameText, selected);
}

void AEditEffectPresetScreen::SetFilterParamOneValue(const std::string& name, float value)
{
    fFilterParamOneLabel.SetText(name);
    fFilterParamOneGauge.SetValue(value);
    fFilterParamOneGauge.SetControlIdentifierString(name);
}

void AEditEffectPresetScreen::SetFilterParamTwoValue(const std::string& name, float value)
{
    fFilterParamTwoLabel.SetText(name);
    fFilterParamTwoGauge.SetValue(value);
    fFilterParamTwoGauge.SetControlIdentifierString(name);
}

// SetDirty marks the gauge for redraw so the new tick count shows on the next Display.
void AEditEffectPresetScreen::SetFilterParamTwoNumTicks(int ticks)
{
    fFilterParamTwoGauge.SetNumTicks(ticks);
    fFilterParamTwoGauge.SetDirty();
}

// The identifier is narrowed to 32 bits, so it must fit in int32_t to arrive unchanged.
void AEditEffectPresetScreen::SetEffectPresetNameIdentifier(long identifier)
{
    fPresetNameText.SetIdentifier(static_cast<int32_t>(identifier));
}

void AEditEffectPresetScreen::SetEffectNameIdentifier(long identifier)
{
    fEffectNameText.SetIdentifier(static_cast<int32_t>(identifier));
}

void AEditEffectPresetScreen::SetFilterParamOneGaugeIdentifier(long identifier)
{
    fFilterParamOneGauge.SetIdentifier(static_cast<int32_t>(identifier));
}

void AEditEffectPresetScreen::SetFilterParamTwoGaugeIdentifier(long identifier)
{
    fFilterParamTwoGauge.SetIdentifier(static_cast<int32_t>(identifier));
}

void AEditEffectPresetScreen::AddControlListener(AScreenControlListener* listener)
{
    fFilterParamOneGauge.AddListener(listener);
    fFilterParamTwoGauge.AddListener(listener);
}

void AEditEffectPresetScreen::Display(ADisplay& display)
{
    PreDraw(display);
    fSelectionGroup.Draw(display);
    Header().Draw(display);
    fEffectLabel.Draw(display);
    fParamPanel.Draw(display);
    fFilterParamOneBox.Draw(display);
    fFilterParamOneLabel.Draw(display);
    fFilterParamOneGauge.Draw(display);
    fFilterParamTwoBox.Draw(display);
    fFilterParamTwoLabel.Draw(display);
    fFilterParamTwoGauge.Draw(display);
    fOnOffBox.Draw(display);
    fOnOffText.Draw(display);
    DrawShadow(display, fOnOffText.Bounds());
    // Line width and colour are changed only for the separators, and the saved state is restored
    // afterwards, so PostDraw draws with the state it was handed.
    const ADisplayState saved = display.State();
    display.SetLineWidth(2);
    display.SetColor(kDisplayColorBlack);
    const ARect box = fFilterParamTwoBox.Bounds();
    // Each line runs one pixel left of an edge of the second column's box, from its top to its
    // bottom. With Left() = 100, the first line falls at x 99.
    display.MoveTo(APoint(box.Left() - 1, box.Top()));
    display.LineTo(APoint(box.Left() - 1, box.Bottom()));
    display.MoveTo(APoint(box.Right() - 1, box.Top()));
    display.LineTo(APoint(box.Right() - 1, box.Bottom()));
    display.SetState(saved);
    PostDraw(display);
}
