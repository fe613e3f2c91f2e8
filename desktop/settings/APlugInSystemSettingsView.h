#pragma once

#include "desktop/settings/ASettingsRows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AAboutBox;

// The reduced settings panel shown when the program runs as a plug-in: MIDI channel, pitch
// bend, PPQ for new patterns, beat indicator, transposition, following the host's tempo and
// the data folder, plus the about box. Each change is written through its setter at once.
class APlugInSystemSettingsView : public juce::Component,
                                  public juce::FilenameComponentListener,
                                  public juce::ComboBox::Listener,
                                  public juce::Slider::Listener,
                                  public juce::Button::Listener
{
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 440;

    APlugInSystemSettingsView();
    ~APlugInSystemSettingsView() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void filenameComponentChanged(juce::FilenameComponent* chooser) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void sliderValueChanged(juce::Slider* slider) override;
    void buttonClicked(juce::Button* button) override;

    void ShouldTransposeChanged();

    // Null until the about button is first pressed.
    AAboutBox* AboutBox() const { return fAboutBox.get(); }

private:
    void ShowValues();
    void ShowAboutBox();

    ASettingsRows fRows;
    std::unique_ptr<AAboutBox> fAboutBox;
    std::unique_ptr<juce::ToggleButton> fSlaveToHostTempoToggle;
    std::unique_ptr<juce::TextButton> fAboutButton;
    std::unique_ptr<juce::LookAndFeel> fAboutLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE(APlugInSystemSettingsView)
};
