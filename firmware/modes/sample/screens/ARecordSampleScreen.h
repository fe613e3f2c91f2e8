/*
 * Declares the record screen and routes most of the base setters straight to one widget each. The
 * name, length and time available go to text fields, the gain and send levels to gauges, and the
 * time-available level to its own gauge. The category name and category identifier are dropped.
 * The accessors give read-only views of the texts and the meter but return the gauges mutable.
 */
#pragma once

#include "firmware/lcd/widgets/ALevelMeter.h"
#include "firmware/lcd/widgets/AScreenGauge.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/lcd/widgets/AWidgetGroup.h"
#include "firmware/modes/sample/screens/ASampleScreen.h"

class AScreenControlListener;

// Sample mode's record screen: the name, the input gain and the three input sends as vertical
// gauges, a stereo input meter, the recorded length and the recording time still available.
// The gauges report drags under the names of the sample properties they show and never move
// by themselves: the controller sets them. Its soft keys show label and value.
class ARecordSampleScreen : public ASampleScreen
{
public:
    ARecordSampleScreen();
    ~ARecordSampleScreen() override;

    // The identifier arrives as long and is narrowed to the int32_t the text widget stores.
    void SetSampleNameIdentifier(long identifier) { fSampleName.SetIdentifier(static_cast<int32_t>(identifier)); }
    // Takes the category identifier and does nothing with it, as the screen has no category
    // widget.
    void SetSampleCategoryIdentifier(long) {}
    void SetInputGainIdentifierString(const std::string& name, long identifier);
    void SetVerbSendIdentifierString(const std::string& name, long identifier);
    void SetFreakSendIdentifierString(const std::string& name, long identifier);
    void SetDelaySendIdentifierString(const std::string& name, long identifier);
    void AddControlListener(AScreenControlListener* listener);

    void Display(ADisplay& display) override;
    using AScreen::SelectFButton;
    // Overriding one SelectFButton would hide AScreen's other overloads; the using-declaration
    // above keeps them callable on this class.
    void SelectFButton(FButtonIndex index) override;

    void SetSampleName(const std::string& name) override { fSampleName.SetText(name); }
    void SetSampleCategory(const std::string&) override {}
    void SetSampleLength(const std::string& length) override { fLength.SetText(length); }
    void SelectSample(bool on) override;
    void SelectCategory(bool on) override;
    void SetInputLevel(float rmsLeft, float rmsRight, float peakLeft, float peakRight) override;
    void SetInputGain(float level) override { fInputGain.SetValue(level); }
    void SetFreakSend(float level) override { fFreakSend.SetValue(level); }
    void SetDelaySend(float level) override { fDelaySend.SetValue(level); }
    void SetVerbSend(float level) override { fVerbSend.SetValue(level); }
    void SetTimeAvailable(const std::string& time) override { fTimeAvailable.SetText(time); }
    void SetTimeAvailableLevel(float level) override { fTimeAvailableLevel.SetValue(level); }

    const AScreenText& SampleName() const { return fSampleName; }
    const AScreenText& Length() const { return fLength; }
    const AScreenText& TimeAvailable() const { return fTimeAvailable; }
    const ALevelMeter& InputMeter() const { return fInputMeter; }
    // Unlike the text and meter accessors, the gauges come back mutable, so a caller can change
    // them directly.
    AScreenGauge& InputGain() { return fInputGain; }
    AScreenGauge& FreakSend() { return fFreakSend; }
    AScreenGauge& DelaySend() { return fDelaySend; }
    AScreenGauge& VerbSend() { return fVerbSend; }

private:
    // Members are constructed in this declaration order, whatever order a constructor's
    // initialiser list names them in.
    AScreenText fSampleName;
    AScreenRect fInputPanel;
    AScreenRect fMeterPanel;
    AScreenGauge fInputGain;
    AScreenText fInputGainLabel;
    ALevelMeter fInputMeter;
    AScreenText fMeterLabel;
    AScreenRect fLengthBackground;
    AScreenText fLengthLabel;
    AScreenText fLength;
    AScreenRect fSendPanel;
    AScreenGauge fFreakSend;
    AScreenText fFreakSendLabel;
    AScreenGauge fDelaySend;
    AScreenText fDelaySendLabel;
    AScreenGauge fVerbSend;
    AScreenText fVerbSendLabel;
    AScreenRect fTimePanel;
    AScreenText fTimeLabel;
    AScreenText fAvailableLabel;
    AScreenText fTimeAvailable;
    AScreenGauge fTimeAvailableLevel;
    AWidgetGroup fNameGroup;
};
