/*
 * Declares the trim screen and forwards most base setters inline. The name and length go to text
 * fields, and the sample, trim-point updates and loop points go to the wave display. The category
 * calls do nothing. Text widgets are exposed read-only and the wave display mutable.
 */
#pragma once

#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/modes/model/sample/AWaveDisplay.h"
#include "firmware/modes/sample/screens/ASampleScreen.h"

class AScreenControlListener;

// Sample mode's trim screen: the name over the header, the length, the waveform with its
// draggable trim points, and the start and end times. Its soft keys show label and value.
class ATrimSampleScreen : public ASampleScreen
{
public:
    ATrimSampleScreen();
    ~ATrimSampleScreen() override;

    void SetSampleNameIdentifier(long identifier) { fSampleName.SetIdentifier(static_cast<int32_t>(identifier)); }
    // Both identifiers arrive as long and are narrowed to int32_t for the widgets.
    void SetWaveDisplayIdentifier(long identifier) { fWaveDisplay.SetIdentifier(static_cast<int32_t>(identifier)); }
    void AddControlListener(AScreenControlListener* listener);

    void Display(ADisplay& display) override;
    using AScreen::SelectFButton;
    // The using-declaration above keeps AScreen's other SelectFButton overloads visible beside
    // this override.
    void SelectFButton(FButtonIndex index) override;

    void SetSampleName(const std::string& name) override { fSampleName.SetText(name); }
    void SetSampleCategory(const std::string&) override {}
    void SetSampleLength(const std::string& length) override { fLength.SetText(length); }
    void SelectSample(bool on) override;
    void SelectCategory(bool) override {}
    void SetSample(boost::shared_ptr<D2Urod::Sample> sample) override { fWaveDisplay.SetSample(sample); }
    void UpdateTrimPoints() override { fWaveDisplay.UpdateTrimPoints(); }
    void SetViewMode(int mode) override;
    void SetTrimPoints(const std::string& start, const std::string& end) override;
    void SetLoopPoints(unsigned long start, unsigned long end) override { fWaveDisplay.SetLoopPoints(start, end); }

    const AScreenText& SampleName() const { return fSampleName; }
    const AScreenText& Length() const { return fLength; }
    const AScreenText& Start() const { return fStart; }
    const AScreenText& End() const { return fEnd; }
    AWaveDisplay& WaveDisplay() { return fWaveDisplay; }

private:
    // Declared in the order the constructor's initialiser list builds them, which is the order C++
    // constructs them in.
    AScreenText fSampleName;
    AScreenRect fLengthBackground;
    AScreenText fLengthLabel;
    AScreenText fLength;
    AWaveDisplay fWaveDisplay;
    AScreenText fStartLabel;
    AScreenText fStart;
    AScreenText fEndLabel;
    AScreenText fEnd;
};
