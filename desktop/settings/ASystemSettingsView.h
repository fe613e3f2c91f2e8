#pragma once

#include "base/messages/AListener.h"
#include "desktop/settings/ASettingsRows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The desktop settings panel: audio and MIDI devices, latency, MIDI channel, clock,
// transposition, pitch bend, PPQ for new patterns, beat indicator and the data folder. Shows
// the settings as they are when it is built and writes each change through its setter at once;
// the window writes the settings document. Refills its MIDI lists after a MIDI setup change.
class ASystemSettingsView : public juce::Component,
                            public juce::FilenameComponentListener,
                            public AListener,
                            public juce::ComboBox::Listener,
                            public juce::Slider::Listener,
                            public juce::Button::Listener
{
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 520;

    ASystemSettingsView();
    ~ASystemSettingsView() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void filenameComponentChanged(juce::FilenameComponent* chooser) override;
    // kMsgMidiSetupChanged, on any thread: the refill runs on the GUI thread.
    void ListenerMessage(const MessageInfo& info) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void sliderValueChanged(juce::Slider* slider) override;
    void buttonClicked(juce::Button* button) override;

    // Enables the root note and its label exactly while transposition is on.
    void ShouldTransposeChanged();
    // Both MIDI lists from the devices present now, the saved names selected; writes nothing.
    void RefillMidiLists();

private:
    void ShowValues();
    // Both audio lists from the devices present now, the devices that run selected.
    void ShowAudioDevices();

    // Whether the view still lives, for refills posted from other threads.
    struct Alive
    {
        ASystemSettingsView* fView;
    };
    std::shared_ptr<Alive> fAlive;

    ASettingsRows fRows;
    std::unique_ptr<juce::ComboBox> fMidiInputDeviceSelector;
    std::unique_ptr<juce::ComboBox> fMidiOutputDeviceSelector;
    std::unique_ptr<juce::Label> fInputDeviceLabel;
    std::unique_ptr<juce::Label> fOutputDeviceLabel;
    std::unique_ptr<juce::ComboBox> fAudioInputSelector;
    std::unique_ptr<juce::Label> fAudioInputLabel;
    std::unique_ptr<juce::ComboBox> fAudioOutputSelector;
    std::unique_ptr<juce::Label> fAudioOutputLabel;
    std::unique_ptr<juce::ComboBox> fBufferSizeSelector;
    std::unique_ptr<juce::Label> fBufferSizeLabel;
    std::unique_ptr<juce::ToggleButton> fMultiTimbralToggle;
    std::unique_ptr<juce::ToggleButton> fSlaveToMidiClockToggle;
    std::unique_ptr<juce::ToggleButton> fSendMidiClockToggle;

    JUCE_DECLARE_NON_COPYABLE(ASystemSettingsView)
};
