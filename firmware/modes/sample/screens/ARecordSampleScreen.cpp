/*
 * Builds and draws the recording screen: the name, an input gain gauge and a stereo input meter,
 * the length, three send gauges, and a panel with the time available and its level bar. The four
 * level gauges each get an identifier and an identifier string, and they report to the listeners
 * added through AddControlListener. The meter is only fed through SetInputLevel. Selecting the
 * name and selecting a soft key clear each other, and the screen has no group to select.
 */
#include "firmware/modes/sample/screens/ARecordSampleScreen.h"

#include "firmware/lcd/display/ADisplay.h"

namespace
{
    // Gives the four level gauges the same look.
    void StyleLevelGauge(AScreenGauge& gauge)
    {
        gauge.SetOrientation(AScreenGauge::kVertical);
        gauge.DoDrawThumb(true);
        gauge.SetColor(kDisplayColorSlateBlue);
    }

    void SetGaugeIdentifier(AScreenGauge& gauge, const std::string& name, long identifier)
    {
        // The identifier is narrowed from long to int32_t.
        gauge.SetIdentifier(static_cast<int32_t>(identifier));
        gauge.SetControlIdentifierString(name);
    }
}

// Gauges inside a panel take that panel as their parent, while the labels over them take the
// screen.
ARecordSampleScreen::ARecordSampleScreen()
    : fSampleName(ARect(80, 0, 376, 29), "no sample", kJustifyLeft, this),
      fInputPanel(ARect(0, 29, 40, 152), this, kDisplayColorBlack),
      fMeterPanel(ARect(40, 29, 40, 152), this, kDisplayColorBlack),
      fInputGain(ARect(6, 49, 32, 127), true, &fInputPanel),
      fInputGainLabel(ARect(6, 29, 32, 25), "IN", kJustifyHorizontallyCentred, this),
      fInputMeter(ARect(42, 49, 32, 127), this),
      fMeterLabel(ARect(42, 29, 32, 25), " L  R", kJustifyHorizontallyCentred, this),
      fLengthBackground(ARect(81, 29, 419, 44), this, kDisplayColorDeepBlue),
      fLengthLabel(ARect(81, 29, 50, 44), "Length", kJustifyLeft, this),
      fLength(ARect(131, 29, 369, 44), "0.00s", kJustifyLeft, this),
      fSendPanel(ARect(81, 73, 140, 108), this, kDisplayColorBlack),
      fFreakSend(ARect(91, 93, 25, 83), true, &fSendPanel),
      fFreakSendLabel(ARect(81, 73, 46, 20), "Freak", kJustifyHorizontallyCentred, this),
      fDelaySend(ARect(138, 93, 25, 83), true, &fSendPanel),
      fDelaySendLabel(ARect(127, 73, 46, 20), "Delay", kJustifyHorizontallyCentred, this),
      fVerbSend(ARect(185, 93, 25, 83), true, &fSendPanel),
      fVerbSendLabel(ARect(173, 73, 46, 20), "Verb", kJustifyHorizontallyCentred, this),
      fTimePanel(ARect(222, 73, 278, 108), this, kDisplayColorBlack),
      fTimeLabel(ARect(227, 88, 100, 20), "Time", kJustifyLeft, &fTimePanel),
      fAvailableLabel(ARect(227, 108, 100, 20), "Available", kJustifyLeft, &fTimePanel),
      fTimeAvailable(ARect(222, 133, 278, 25), "0:00:00.0", kJustifyHorizontallyCentred, &fTimePanel),
      fTimeAvailableLevel(ARect(227, 163, 268, 15), true, &fTimePanel)
{
    fHeader.ShowLocation(false);
    SetTitle(" REC");
    SetHeaderModeIcon(AScreenHeader::kSampleModeIconId);
    // fNameGroup holds only the name, so clearing its selection in SelectFButton deselects the
    // name.
    fNameGroup.AddWidget(&fSampleName);

    Style(fSampleName, 18, kDisplayColorWhite, true, kDisplayColorBlack, false);
    Style(fInputPanel, kDisplayColorDeepBlue, true);
    Style(fMeterPanel, kDisplayColorDeepBlue, true);
    StyleLevelGauge(fInputGain);
    Style(fInputGainLabel, 12, kDisplayColorSilver, false, 0, true);
    fInputMeter.SetErase(true);
    fInputMeter.SetEraseColor(kDisplayColorBlack);
    fInputMeter.SetColor(kDisplayColorSlateBlue);
    // The meter spans -60 to -9, a narrower span than the input gain's -60 to 18.
    fInputMeter.SetDisplayRange(-60.0f, -9.0f);
    Style(fMeterLabel, 12, kDisplayColorSilver, false, 0, true);
    Style(fLengthBackground, kDisplayColorDeepBlue, true);
    Style(fLengthLabel, 14, kDisplayColorSilver, true, kDisplayColorDeepBlue, true);
    Style(fLength, 24, kDisplayColorWhite, true, kDisplayColorDeepBlue, true);
    Style(fSendPanel, kDisplayColorDeepBlue, true);
    StyleLevelGauge(fFreakSend);
    Style(fFreakSendLabel, 14, kDisplayColorWhite, false, 0, false);
    StyleLevelGauge(fDelaySend);
    Style(fDelaySendLabel, 14, kDisplayColorWhite, false, 0, false);
    StyleLevelGauge(fVerbSend);
    Style(fVerbSendLabel, 14, kDisplayColorWhite, false, 0, false);
    Style(fTimePanel, kDisplayColorDeepBlue, true);
    Style(fTimeLabel, 14, kDisplayColorSilver, false, 0, false);
    Style(fAvailableLabel, 14, kDisplayColorSilver, false, 0, false);
    Style(fTimeAvailable, 18, kDisplayColorWhite, true, kDisplayColorDeepBlue, false);
    fTimeAvailableLevel.SetColor(kDisplayColorSlateBlue);
}

ARecordSampleScreen::~ARecordSampleScreen() = default;

// These four setters give each gauge its control identifier and string.
void ARecordSampleScreen::SetInputGainIdentifierString(const std::string& name, long identifier)
{
    SetGaugeIdentifier(fInputGain, name, identifier);
}

void ARecordSampleScreen::SetVerbSendIdentifierString(const std::string& name, long identifier)
{
    SetGaugeIdentifier(fVerbSend, name, identifier);
}

void ARecordSampleScreen::SetFreakSendIdentifierString(const std::string& name, long identifier)
{
    SetGaugeIdentifier(fFreakSend, name, identifier);
}

void ARecordSampleScreen::SetDelaySendIdentifierString(const std::string& name, long identifier)
{
    SetGaugeIdentifier(fDelaySend, name, identifier);
}

void ARecordSampleScreen::AddControlListener(AScreenControlListener* listener)
{
    // Only the four gauges report to listeners; the meter, the time bar and the name are not
    // connected.
    fInputGain.AddListener(listener);
    fFreakSend.AddListener(listener);
    fDelaySend.AddListener(listener);
    fVerbSend.AddListener(listener);
}

void ARecordSampleScreen::Display(ADisplay& display)
{
    PreDraw(display);
    fHeader.Draw(display);
    fSampleName.Draw(display);
    // Each panel is drawn before what sits on it, so its contents paint over it.
    fInputPanel.Draw(display);
    fInputGainLabel.Draw(display);
    fInputGain.Draw(display);
    fMeterPanel.Draw(display);
    fInputMeter.Draw(display);
    fMeterLabel.Draw(display);
    fLengthLabel.Draw(display);
    fLength.Draw(display);
    fSendPanel.Draw(display);
    fFreakSend.Draw(display);
    fFreakSendLabel.Draw(display);
    fDelaySend.Draw(display);
    fDelaySendLabel.Draw(display);
    fVerbSend.Draw(display);
    fVerbSendLabel.Draw(display);
    fTimePanel.Draw(display);
    fTimeLabel.Draw(display);
    fAvailableLabel.Draw(display);
    fTimeAvailable.Draw(display);
    fTimeAvailableLevel.Draw(display);
    PostDraw(display);
}

void ARecordSampleScreen::SelectFButton(FButtonIndex index)
{
    if (index >= 0)
    {
        // A soft key first clears the previous soft key and the name, then selects the index; -1
        // only deselects.
        AScreen::SelectFButton(FButtonIndex(-1));
        fNameGroup.SelectWidget(nullptr);
    }
    AScreen::SelectFButton(index);
}

void ARecordSampleScreen::SelectSample(bool on)
{
    // Selecting the name clears any soft key first.
    if (on)
        SelectFButton(FButtonIndex(-1));
    fSampleName.Select(on);
}

void ARecordSampleScreen::SelectCategory(bool on)
{
    // This screen shows no group, so selecting the group only clears the soft keys.
    if (on)
        SelectFButton(FButtonIndex(-1));
}

void ARecordSampleScreen::SetInputLevel(float rmsLeft, float rmsRight, float peakLeft, float peakRight)
{
    // The RMS and peak levels of both channels go straight to the meter.
    fInputMeter.Update(rmsLeft, rmsRight, peakLeft, peakRight);
}
