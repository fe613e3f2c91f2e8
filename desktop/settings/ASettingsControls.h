#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

class ASystemSettings;

// The controls both settings views build alike, and the way they show and read values.
// Everything here runs on the GUI thread.
class ASettingsControls
{
public:
    // The firmware's settings object; null before the firmware has one.
    static ASystemSettings* Settings();

    // A 15-point plain, black, left-justified label that cannot be edited.
    static std::unique_ptr<juce::Label> MakeLabel(const juce::String& name, const juce::String& text,
                                                  const juce::String& tooltip = {});
    // A left-justified combo box with the listener; text can be typed only when `editable`.
    static std::unique_ptr<juce::ComboBox> MakeComboBox(const juce::String& name, const juce::String& tooltip,
                                                        juce::ComboBox::Listener* listener, bool editable = false);
    static std::unique_ptr<juce::ToggleButton> MakeToggle(const juce::String& name, const juce::String& text,
                                                          const juce::String& tooltip,
                                                          juce::Button::Listener* listener);
    // Whole values 0 to 24 with buttons and an editable box on the left.
    static std::unique_ptr<juce::Slider> MakePitchBendSlider(juce::Slider::Listener* listener);
    // A folder chooser whose name cannot be typed.
    static std::unique_ptr<juce::FilenameComponent> MakeDataFolderChooser(juce::FilenameComponentListener* listener);

    // The fixed items: "Omni", "1" to "16"; "Track", "Global"; the PPQs; "Play", "Tempo",
    // "Off"; the root-note suggestions.
    static void AddChannelItems(juce::ComboBox& box);
    static void AddPitchBendModeItems(juce::ComboBox& box);
    static void AddPpqItems(juce::ComboBox& box);
    static void AddBeatIndicatorItems(juce::ComboBox& box);
    static void AddRootNoteItems(juce::ComboBox& box);

    // Selects, silently, the first item whose text is exactly `text`; none when no item has it.
    static void SelectText(juce::ComboBox& box, const juce::String& text);
    // Clears the box and adds the names with ids 1 to n, then "none" when `withNone`;
    // selects the saved name silently. Never notifies, so nothing is written back.
    static void FillList(juce::ComboBox& box, const std::vector<std::string>& names, const std::string& saved,
                         bool withNone);
    // Selects `text` silently as SelectText does, only while the box has no selection.
    static void SelectIfNone(juce::ComboBox& box, const juce::String& text);
    // The buffer sizes as latencies, ids the sizes; the saved size selected silently.
    static void FillBufferSizes(juce::ComboBox& box, unsigned saved);

    // The leading integer of a text (0 without digits), as an unsigned value.
    static unsigned long IntegerOf(const juce::String& text);
};
