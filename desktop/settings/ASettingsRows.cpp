/*
 * Holds the settings rows shared by both settings views. The constructor builds each control with
 * the view's listeners and adds it to the view. ShowValues copies the firmware settings into the
 * controls, and each Write method maps a changed control back to its setter. A Write method
 * returns false when the control is not one of the rows, so a view tries the rows first and
 * handles its own controls after. The root-note controls are enabled only while transposition is
 * on.
 */
#include "desktop/settings/ASettingsRows.h"

#include "desktop/settings/ASettingsControls.h"
#include "firmware/modes/system/ASystemSettings.h"

namespace
{
    const char* const kRootNoteTip = "Determines which MIDI note triggers pad 0 of bank 0";
}

// The listeners are taken by reference and stored in each control by address, so they must outlive
// these rows; the view is kept for ShowValues.
ASettingsRows::ASettingsRows(juce::Component& view, const juce::String& transposeTooltip,
                             juce::ComboBox::Listener& boxes, juce::Slider::Listener& sliders,
                             juce::Button::Listener& buttons, juce::FilenameComponentListener& choosers)
    : fView(view)
{
    using C = ASettingsControls;
    fInputChannelSelector = C::MakeComboBox("input channel", "input channel", &boxes);
    C::AddChannelItems(*fInputChannelSelector);
    fInputChannelLabel = C::MakeLabel("input channel label", "Midi Input Channel");
    fPitchBendLabel = C::MakeLabel("pitch bend label", "Pitch Bend Range");
    fPitchBendRangeSlider = C::MakePitchBendSlider(&sliders);
    fPitchBendModeLabel = C::MakeLabel("pitch bend mode label", "Pitch Bend Mode");
    fPitchBendModeSelector = C::MakeComboBox("pitch bend mode selector", "Pitch Bend Mode", &boxes);
    C::AddPitchBendModeItems(*fPitchBendModeSelector);
    fPpqLabel = C::MakeLabel("Ppq Label", "PPQ for new patterns");
    fPpqSelector = C::MakeComboBox("ppq selector", "PPQ", &boxes);
    C::AddPpqItems(*fPpqSelector);
    fUserDataPathLabel = C::MakeLabel("user data path", "User Data Path");
    fBeatIndicatorLabel = C::MakeLabel("beat indicator label", "Beat Indicator Button");
    fBeatIndicatorSelector = C::MakeComboBox("beat indicator selector", "Beat Indicator", &boxes);
    C::AddBeatIndicatorItems(*fBeatIndicatorSelector);
    // Editable, so a root note outside the suggestion list can be typed.
    fRootNoteSelector = C::MakeComboBox("root note", kRootNoteTip, &boxes, true);
    C::AddRootNoteItems(*fRootNoteSelector);
    fRootNoteLabel = C::MakeLabel("root note label", "Midi Root Note", kRootNoteTip);
    fTransposeNotesToggle = C::MakeToggle("transpose notes toggle", "Transpose Midi Notes", transposeTooltip, &buttons);
    fDataFolderChooser = C::MakeDataFolderChooser(&choosers);

    // Each row is added to the view here; a new control that is missing from this list is never
    // shown.
    for (juce::Component* row : std::initializer_list<juce::Component*>{
             fInputChannelSelector.get(), fInputChannelLabel.get(), fPitchBendLabel.get(), fPitchBendRangeSlider.get(),
             fPitchBendModeLabel.get(), fPitchBendModeSelector.get(), fPpqLabel.get(), fPpqSelector.get(),
             fUserDataPathLabel.get(), fBeatIndicatorLabel.get(), fBeatIndicatorSelector.get(), fRootNoteSelector.get(),
             fRootNoteLabel.get(), fTransposeNotesToggle.get(), fDataFolderChooser.get()})
        view.addAndMakeVisible(row);
}

void ASettingsRows::ShowValues(ASystemSettings& settings)
{
    // The async notification later calls the view's comboBoxChanged, which writes the same index
    // back. Because the channel items are laid out so that index equals channel, the stored value
    // selects the right item directly.
    fInputChannelSelector->setSelectedItemIndex(static_cast<int>(settings.MidiInputChannel()),
                                                juce::sendNotificationAsync);
    fPitchBendRangeSlider->setValue(settings.PitchBendRange(), juce::sendNotificationAsync);
    fPitchBendModeSelector->setSelectedItemIndex(static_cast<int>(settings.PitchBendMode()),
                                                 juce::dontSendNotification);
    // Selected by text because the PPQ items' ids are positions; a saved PPQ that is not in the
    // list leaves the box unchanged.
    ASettingsControls::SelectText(*fPpqSelector, juce::String(settings.DefaultPpq()));
    fTransposeNotesToggle->setToggleState(settings.MidiInputShouldTranspose(), juce::dontSendNotification);
    // Called after the toggle is set so the root-note row's enabled state matches. It reads the
    // singleton again rather than the `settings` argument.
    ShouldTransposeChanged();
    // setText shows the saved note even when it is not one of the suggestions.
    fRootNoteSelector->setText(juce::String(settings.MidiRootNote()), juce::dontSendNotification);
    // Changes the highlight colour on the view's look-and-feel, so every popup menu drawn with it
    // gets this colour.
    fView.getLookAndFeel().setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colours::blueviolet);
    fDataFolderChooser->setCurrentFile(juce::File(juce::String(settings.UserDataPath())), true,
                                       juce::dontSendNotification);
    fBeatIndicatorSelector->setSelectedItemIndex(static_cast<int>(settings.BeatIndicator()),
                                                 juce::sendNotificationAsync);
}

void ASettingsRows::ShouldTransposeChanged()
{
    ASystemSettings* settings = ASettingsControls::Settings();
    // With no settings, the root-note row is disabled.
    const bool on = settings != nullptr && settings->MidiInputShouldTranspose();
    fRootNoteLabel->setEnabled(on);
    fRootNoteSelector->setEnabled(on);
}

bool ASettingsRows::WriteChoice(juce::ComboBox* box, ASystemSettings& settings)
{
    // The index is −1 when nothing is selected or typed text matches no item. The guards below
    // skip those cases so −1 is never cast to an unsigned setting.
    const int index = box->getSelectedItemIndex();
    if (box == fInputChannelSelector.get())
    {
        if (index >= 0)
            settings.SetMidiInputChannel(static_cast<unsigned long>(index));
    }
    else if (box == fPitchBendModeSelector.get())
    {
        if (index >= 0)
            settings.SetPitchBendMode(static_cast<unsigned long>(index));
    }
    else if (box == fPpqSelector.get())
    {
        if (index >= 0)
            settings.SetDefaultPpq(ASettingsControls::IntegerOf(box->getText()));
    }
    else if (box == fBeatIndicatorSelector.get())
    {
        if (index >= 0)
            settings.SetBeatIndicator(static_cast<unsigned long>(index));
    }
    else if (box == fRootNoteSelector.get())
    {
        // Read from the text with no index check, because a typed note has no item. "60" stores
        // 60, and text without digits stores 0.
        settings.SetMidiRootNote(static_cast<uint32_t>(ASettingsControls::IntegerOf(box->getText())));
    }
    else
    {
        // Not one of the rows' boxes; the caller may handle it itself.
        return false;
    }
    return true;
}

bool ASettingsRows::WriteSlider(juce::Slider* slider, ASystemSettings& settings)
{
    if (slider != fPitchBendRangeSlider.get())
        return false;
    // The slider steps by 1 over 0 to 24, so the truncating cast keeps the whole value.
    settings.SetPitchBendRange(static_cast<unsigned long>(slider->getValue()));
    return true;
}

bool ASettingsRows::WriteToggle(juce::Button* button, ASystemSettings& settings)
{
    if (button != fTransposeNotesToggle.get())
        return false;
    settings.SetMidiInputShouldTranspose(button->getToggleState());
    // The setting is written first, because ShouldTransposeChanged reads it back to enable or
    // disable the root-note row.
    ShouldTransposeChanged();
    return true;
}

bool ASettingsRows::WriteFolder(juce::FilenameComponent* chooser, ASystemSettings& settings)
{
    if (chooser != fDataFolderChooser.get())
        return false;
    const juce::String path = chooser->getCurrentFile().getFullPathName();
    // An empty path is not stored, and the previous folder stays in the settings. The chooser
    // still counts as handled and returns true.
    if (path.isNotEmpty())
        settings.SetUserDataPath(path.toStdString());
    return true;
}
