/*
 * Builders and helpers shared by the settings views. Each Make function creates a styled control,
 * attaches the given listener and returns ownership to the caller. The Add functions fill fixed
 * combo-box lists whose item order the rows rely on. The Select and Fill helpers change the
 * selection without notifying, so showing a saved value never triggers a write-back through the
 * listeners.
 */
#include "desktop/settings/ASettingsControls.h"

#include "firmware/core/firmware/AFirmware.h"
#include "firmware/core/framework/ValueFormatters.h"
#include "firmware/modes/system/ASystemSettings.h"

ASystemSettings* ASettingsControls::Settings()
{
    return AFirmware::SystemSettingsSingleton();
}

std::unique_ptr<juce::Label> ASettingsControls::MakeLabel(const juce::String& name, const juce::String& text,
                                                          const juce::String& tooltip)
{
    auto label = std::make_unique<juce::Label>(name, text);
    if (tooltip.isNotEmpty())
        label->setTooltip(tooltip);
    label->setFont(juce::Font(15.0f, juce::Font::plain));
    label->setJustificationType(juce::Justification::centredLeft);
    label->setEditable(false, false, false);
    label->setColour(juce::Label::textColourId, juce::Colours::black);
    label->setColour(juce::TextEditor::textColourId, juce::Colours::black);
    // A fully transparent editor background, so the label shows the view's colour behind it.
    label->setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x0));
    return label;
}

std::unique_ptr<juce::ComboBox> ASettingsControls::MakeComboBox(const juce::String& name, const juce::String& tooltip,
                                                                juce::ComboBox::Listener* listener, bool editable)
{
    auto box = std::make_unique<juce::ComboBox>(name);
    box->setTooltip(tooltip);
    box->setEditableText(editable);
    box->setJustificationType(juce::Justification::centredLeft);
    // An empty box shows no placeholder text when nothing is selected.
    box->setTextWhenNothingSelected({});
    box->setTextWhenNoChoicesAvailable("(no choices)");
    box->addListener(listener);
    return box;
}

std::unique_ptr<juce::ToggleButton> ASettingsControls::MakeToggle(const juce::String& name, const juce::String& text,
                                                                  const juce::String& tooltip,
                                                                  juce::Button::Listener* listener)
{
    auto toggle = std::make_unique<juce::ToggleButton>(name);
    toggle->setTooltip(tooltip);
    toggle->setButtonText(text);
    toggle->addListener(listener);
    return toggle;
}

std::unique_ptr<juce::Slider> ASettingsControls::MakePitchBendSlider(juce::Slider::Listener* listener)
{
    auto slider = std::make_unique<juce::Slider>("pitch bend range slider");
    slider->setTooltip("Pitch Bend Range");
    slider->setRange(0.0, 24.0, 1.0);
    slider->setSliderStyle(juce::Slider::IncDecButtons);
    slider->setTextBoxStyle(juce::Slider::TextBoxLeft, false, 80, 20);
    slider->addListener(listener);
    return slider;
}

std::unique_ptr<juce::FilenameComponent> ASettingsControls::MakeDataFolderChooser(
    juce::FilenameComponentListener* listener)
{
    // Arguments in order: no current file, the name cannot be edited, directories are chosen, not
    // for saving, no wildcard, no enforced suffix, then the text shown when nothing is chosen.
    auto chooser = std::make_unique<juce::FilenameComponent>("Data Folder Chooser", juce::File(), false, true, false,
                                                             juce::String(), juce::String(),
                                                             "Choose a location for application data");
    chooser->addListener(listener);
    return chooser;
}

// Ids start at 1 because JUCE treats id 0 as no item. "Omni" sits at index 0 and channel n at
// index n, so the rows can use the selected index directly as the channel value, for example index
// 5 for channel 5.
void ASettingsControls::AddChannelItems(juce::ComboBox& box)
{
    box.addItem("Omni", 1);
    for (int channel = 1; channel <= 16; ++channel)
        box.addItem(juce::String(channel), channel + 1);
}

void ASettingsControls::AddPitchBendModeItems(juce::ComboBox& box)
{
    box.addItem("Track", 1);
    box.addItem("Global", 2);
}

void ASettingsControls::AddPpqItems(juce::ComboBox& box)
{
    // The item text is the PPQ number itself; the rows select by this text and read it back with
    // IntegerOf, so the ids here are only positions.
    for (int i = 0; i < ASystemSettings::sNumPpqs; ++i)
        box.addItem(juce::String(ASystemSettings::sPpqs[i]), i + 1);
}

void ASettingsControls::AddBeatIndicatorItems(juce::ComboBox& box)
{
    // The index order Play 0, Tempo 1, Off 2 is what the rows store as the beat indicator value.
    box.addItem("Play", 1);
    box.addItem("Tempo", 2);
    box.addItem("Off", 3);
}

void ASettingsControls::AddRootNoteItems(juce::ComboBox& box)
{
    // Suggestions only: the root-note box is made editable, so any other number can be typed.
    static const int kRoots[] = {0, 12, 24, 35, 36, 48, 60, 72, 84, 96};
    int id = 1;
    for (int root : kRoots)
        box.addItem(juce::String(root), id++);
}

void ASettingsControls::SelectText(juce::ComboBox& box, const juce::String& text)
{
    // A linear scan that stops at the first exact match; if nothing matches, the current selection
    // is left as it was.
    for (int i = 0; i < box.getNumItems(); ++i)
    {
        if (box.getItemText(i) == text)
        {
            box.setSelectedItemIndex(i, juce::dontSendNotification);
            return;
        }
    }
}

void ASettingsControls::SelectIfNone(juce::ComboBox& box, const juce::String& text)
{
    // Fills in a default only when the user or saved data has selected nothing, and never for
    // empty text.
    if (box.getSelectedItemIndex() < 0 && text.isNotEmpty())
        SelectText(box, text);
}

void ASettingsControls::FillList(juce::ComboBox& box, const std::vector<std::string>& names, const std::string& saved,
                                 bool withNone)
{
    // Cleared silently, so after the clear nothing is selected; if `saved` matches no name, it
    // stays that way.
    box.clear(juce::dontSendNotification);
    int id = 1;
    for (const std::string& name : names)
        box.addItem(juce::String(name), id++);
    // "none" takes id n + 1, after the n names.
    if (withNone)
        box.addItem("none", id);
    SelectText(box, juce::String(saved));
}

void ASettingsControls::FillBufferSizes(juce::ComboBox& box, unsigned saved)
{
    char buffer[32] = {};
    for (int i = 0; i < ASystemSettings::sNumBufferSizes; ++i)
    {
        // The buffer is reused for every item, and each label is copied into a juce::String by
        // addItem. Ids are the sizes themselves, while selection uses the index i, which matches
        // the item only when the box starts empty.
        box.addItem(LatencyFormatter(i, buffer, sizeof buffer), ASystemSettings::sBufferSizes[i]);
        if (static_cast<unsigned>(ASystemSettings::sBufferSizes[i]) == saved)
            box.setSelectedItemIndex(i, juce::dontSendNotification);
    }
}

unsigned long ASettingsControls::IntegerOf(const juce::String& text)
{
    // getIntValue reads the leading integer and gives 0 when there are no digits; "48" becomes 48.
    return static_cast<unsigned long>(text.getIntValue());
}
