/*
 * Declares the edit screen, whose setters forward straight to its widgets. The name, group and
 * length go to text widgets, while the waveform gets the sample, its loop points and every control
 * listener. Identifiers arrive as long and are narrowed to int32_t for the widgets. The read
 * accessors return the widgets so callers can inspect what is shown; only the waveform is handed
 * out mutable.
 */
#pragma once

#include "firmware/lcd/widgets/AImageWidget.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/modes/model/sample/AWaveDisplay.h"
#include "firmware/modes/sample/screens/ASampleScreen.h"

class AScreenControlListener;

// Sample mode's edit screen: the name over the header, the group with its icon, the waveform
// (trim points hidden) and the length. Its soft keys show labels only.
class AEditSampleScreen : public ASampleScreen
{
public:
    AEditSampleScreen();
    ~AEditSampleScreen() override;

    void SetSampleNameIdentifier(long identifier) { fSampleName.SetIdentifier(static_cast<int32_t>(identifier)); }
    void SetSampleCategoryIdentifier(long identifier) { fCategory.SetIdentifier(static_cast<int32_t>(identifier)); }
    // Listeners are added to the waveform only; the texts report to none.
    void AddControlListener(AScreenControlListener* listener);

    void Display(ADisplay& display) override;
    using AScreen::SelectFButton;
    void SelectFButton(FButtonIndex index) override;

    void SetSampleName(const std::string& name) override { fSampleName.SetText(name); }
    void SetSampleCategory(const std::string& group) override;
    void SetSampleLength(const std::string& length) override { fLength.SetText(length); }
    void SelectSample(bool on) override;
    void SelectCategory(bool on) override;
    void SetSample(boost::shared_ptr<D2Urod::Sample> sample) override { fWaveDisplay.SetSample(sample); }
    void SetLoopPoints(unsigned long start, unsigned long end) override { fWaveDisplay.SetLoopPoints(start, end); }

    const AScreenText& SampleName() const { return fSampleName; }
    const AScreenText& Category() const { return fCategory; }
    const AImageWidget& CategoryIcon() const { return fCategoryIcon; }
    const AScreenText& Length() const { return fLength; }
    AWaveDisplay& WaveDisplay() { return fWaveDisplay; }

private:
    AScreenText fSampleName;
    AScreenText fCategoryLabel;
    AImageWidget fCategoryIcon;
    AScreenText fCategory;
    AWaveDisplay fWaveDisplay;
    AScreenRect fLengthBackground;
    AScreenText fLengthLabel;
    AScreenText fLength;
};
