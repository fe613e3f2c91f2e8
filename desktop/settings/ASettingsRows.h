#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ASystemSettings;

// The rows both settings views show alike: MIDI input channel, pitch-bend range and mode, PPQ
// for new patterns, the data folder, the beat indicator, and the transposition of incoming
// notes with its root note. The view that holds them is their parent and their listener; it
// places them and hands their changes to the Write calls. Everything here runs on the GUI thread.
class ASettingsRows
{
public:
    // Makes the rows as visible children of `view`, which listens to them. `transposeTooltip`
    // is the only text the two views word differently.
    template <class View>
    ASettingsRows(View& view, const juce::String& transposeTooltip)
        : ASettingsRows(view, transposeTooltip, view, view, view, view)
    {
    }

    ASettingsRows(const ASettingsRows&) = delete;
    ASettingsRows& operator=(const ASettingsRows&) = delete;

    // The rows' values as the settings hold them: channel, range and beat indicator with an
    // asynchronous notification (their values are written back when it arrives), the rest
    // silently; then the root note's enabled state and the pop-up highlight colour.
    void ShowValues(ASystemSettings& settings);
    // Enables the root note and its label exactly while transposition is on.
    void ShouldTransposeChanged();

    // Each writes the change of one of these rows and answers true; false, writing nothing,
    // for another control.
    bool WriteChoice(juce::ComboBox* box, ASystemSettings& settings);
    bool WriteSlider(juce::Slider* slider, ASystemSettings& settings);
    bool WriteToggle(juce::Button* button, ASystemSettings& settings);
    bool WriteFolder(juce::FilenameComponent* chooser, ASystemSettings& settings);

    std::unique_ptr<juce::ComboBox> fInputChannelSelector;
    std::unique_ptr<juce::Label> fInputChannelLabel;
    std::unique_ptr<juce::Label> fPitchBendLabel;
    std::unique_ptr<juce::Slider> fPitchBendRangeSlider;
    std::unique_ptr<juce::Label> fPitchBendModeLabel;
    std::unique_ptr<juce::ComboBox> fPitchBendModeSelector;
    std::unique_ptr<juce::Label> fPpqLabel;
    std::unique_ptr<juce::ComboBox> fPpqSelector;
    std::unique_ptr<juce::Label> fUserDataPathLabel;
    std::unique_ptr<juce::Label> fBeatIndicatorLabel;
    std::unique_ptr<juce::ComboBox> fBeatIndicatorSelector;
    std::unique_ptr<juce::ComboBox> fRootNoteSelector;
    std::unique_ptr<juce::Label> fRootNoteLabel;
    std::unique_ptr<juce::ToggleButton> fTransposeNotesToggle;
    std::unique_ptr<juce::FilenameComponent> fDataFolderChooser;

private:
    ASettingsRows(juce::Component& view, const juce::String& transposeTooltip, juce::ComboBox::Listener& boxes,
                  juce::Slider::Listener& sliders, juce::Button::Listener& buttons,
                  juce::FilenameComponentListener& choosers);

    juce::Component& fView;
};
