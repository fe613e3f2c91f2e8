#include "desktop/settings/APlugInSystemSettingsView.h"

#include "desktop/settings/ASettingsControls.h"
#include "desktop/shell/app/AAboutBox.h"
#include "firmware/modes/system/ASystemSettings.h"

namespace
{
    const char* const kRootNoteTip = "Determines which MIDI note triggers pad 0 of bank 0";
}

APlugInSystemSettingsView::APlugInSystemSettingsView() : juce::Component("Plug-In System Settings View")
{
    using C = ASettingsControls;
    fInputChannelSelector = C::MakeComboBox("input channel", "input channel", this);
    C::AddChannelItems(*fInputChannelSelector);
    addAndMakeVisible(*fInputChannelSelector);
    fInputChannelLabel = C::MakeLabel("input channel label", "Midi Input Channel");
    addAndMakeVisible(*fInputChannelLabel);
    fPitchBendLabel = C::MakeLabel("pitch bend label", "Pitch Bend Range");
    addAndMakeVisible(*fPitchBendLabel);
    fPitchBendRangeSlider = C::MakePitchBendSlider(this);
    addAndMakeVisible(*fPitchBendRangeSlider);
    fPitchBendModeLabel = C::MakeLabel("pitch bend mode label", "Pitch Bend Mode");
    addAndMakeVisible(*fPitchBendModeLabel);
    fPitchBendModeSelector = C::MakeComboBox("pitch bend mode selector", "Pitch Bend Mode", this);
    C::AddPitchBendModeItems(*fPitchBendModeSelector);
    addAndMakeVisible(*fPitchBendModeSelector);
    fPpqLabel = C::MakeLabel("Ppq Label", "PPQ for new patterns");
    addAndMakeVisible(*fPpqLabel);
    fPpqSelector = C::MakeComboBox("ppq selector", "PPQ", this);
    C::AddPpqItems(*fPpqSelector);
    addAndMakeVisible(*fPpqSelector);
    fUserDataPathLabel = C::MakeLabel("user data path", "User Data Path");
    addAndMakeVisible(*fUserDataPathLabel);
    fBeatIndicatorLabel = C::MakeLabel("beat indicator label", "Beat Indicator Button");
    addAndMakeVisible(*fBeatIndicatorLabel);
    fBeatIndicatorSelector = C::MakeComboBox("beat indicator selector", "Beat Indicator", this);
    C::AddBeatIndicatorItems(*fBeatIndicatorSelector);
    addAndMakeVisible(*fBeatIndicatorSelector);
    fRootNoteSelector = C::MakeComboBox("root note", kRootNoteTip, this, true);
    C::AddRootNoteItems(*fRootNoteSelector);
    addAndMakeVisible(*fRootNoteSelector);
    fRootNoteLabel = C::MakeLabel("root note label", "Midi Root Note", kRootNoteTip);
    addAndMakeVisible(*fRootNoteLabel);
    fTransposeNotesToggle = C::MakeToggle("transpose notes toggle", "Transpose Midi Notes",
                                          "Enable to allow translating of incoming MIDI notes.", this);
    addAndMakeVisible(*fTransposeNotesToggle);
    fSlaveToHostTempoToggle = C::MakeToggle(
        "slave to host tempo", "Slave To Host Tempo",
        "When Slave To Host Tempo is checked, the plug-in host will control the tempo of any playing pattern or song. ",
        this);
    addAndMakeVisible(*fSlaveToHostTempoToggle);
    fAboutButton = std::make_unique<juce::TextButton>("about button", juce::String());
    fAboutButton->setButtonText("About Tandor");
    fAboutButton->addListener(this);
    addAndMakeVisible(*fAboutButton);
    fDataFolderChooser = C::MakeDataFolderChooser(this);
    addAndMakeVisible(*fDataFolderChooser);

    setSize(kWidth, kHeight);
    ShowValues();
}

APlugInSystemSettingsView::~APlugInSystemSettingsView()
{
    fInputChannelSelector.reset();
    fInputChannelLabel.reset();
    fPitchBendLabel.reset();
    fPitchBendRangeSlider.reset();
    fPitchBendModeLabel.reset();
    fPitchBendModeSelector.reset();
    fPpqLabel.reset();
    fPpqSelector.reset();
    fUserDataPathLabel.reset();
    fBeatIndicatorLabel.reset();
    fBeatIndicatorSelector.reset();
    fRootNoteSelector.reset();
    fRootNoteLabel.reset();
    fTransposeNotesToggle.reset();
    fSlaveToHostTempoToggle.reset();
    fAboutButton.reset();
    fDataFolderChooser.reset();
    fAboutBox.reset();
    fAboutLookAndFeel.reset();
}

void APlugInSystemSettingsView::ShowValues()
{
    ASystemSettings* settings = ASettingsControls::Settings();
    if (settings == nullptr)
        return;
    // The channel, range and beat indicator write their value back once the notification arrives.
    fInputChannelSelector->setSelectedItemIndex(static_cast<int>(settings->MidiInputChannel()),
                                                juce::sendNotificationAsync);
    fPitchBendRangeSlider->setValue(settings->PitchBendRange(), juce::sendNotificationAsync);
    fPitchBendModeSelector->setSelectedItemIndex(static_cast<int>(settings->PitchBendMode()),
                                                 juce::dontSendNotification);
    ASettingsControls::SelectText(*fPpqSelector, juce::String(settings->DefaultPpq()));
    fTransposeNotesToggle->setToggleState(settings->MidiInputShouldTranspose(), juce::dontSendNotification);
    ShouldTransposeChanged();
    fRootNoteSelector->setText(juce::String(settings->MidiRootNote()), juce::dontSendNotification);
    getLookAndFeel().setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colours::blueviolet);
    fDataFolderChooser->setCurrentFile(juce::File(juce::String(settings->UserDataPath())), true,
                                       juce::dontSendNotification);
    fBeatIndicatorSelector->setSelectedItemIndex(static_cast<int>(settings->BeatIndicator()),
                                                 juce::sendNotificationAsync);
    fSlaveToHostTempoToggle->setToggleState(settings->ShouldSlaveToExternalTempo(), juce::dontSendNotification);
}

void APlugInSystemSettingsView::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xFFB9B9B9));
}

void APlugInSystemSettingsView::resized()
{
    fSlaveToHostTempoToggle->setBounds(32, 25, 240, 24);
    fTransposeNotesToggle->setBounds(32, 55, 240, 24);
    fRootNoteLabel->setBounds(56, 79, 152, 16);
    fRootNoteSelector->setBounds(216, 79, 88, 16);
    fInputChannelLabel->setBounds(32, 102, 176, 16);
    fInputChannelSelector->setBounds(216, 102, 88, 16);
    fPitchBendLabel->setBounds(32, 140, 176, 16);
    fPitchBendRangeSlider->setBounds(216, 140, 88, 16);
    fPitchBendModeLabel->setBounds(32, 164, 176, 16);
    fPitchBendModeSelector->setBounds(216, 164, 88, 16);
    fPpqLabel->setBounds(32, 201, 176, 24);
    fPpqSelector->setBounds(216, 204, 88, 16);
    fUserDataPathLabel->setBounds(32, 236, 176, 24);
    const juce::Rectangle<int> path = fUserDataPathLabel->getBounds();
    fDataFolderChooser->setBounds(path.translated(0, path.getHeight()).withSize(264, 20));
    fBeatIndicatorLabel->setBounds(32, 308, 176, 16);
    fBeatIndicatorSelector->setBounds(216, 308, 88, 16);
    fAboutButton->setBounds(32, 342, 150, 24);
}

void APlugInSystemSettingsView::filenameComponentChanged(juce::FilenameComponent* chooser)
{
    ASystemSettings* settings = ASettingsControls::Settings();
    if (chooser != fDataFolderChooser.get() || settings == nullptr)
        return;
    const juce::String path = chooser->getCurrentFile().getFullPathName();
    if (path.isNotEmpty())
        settings->SetUserDataPath(path.toStdString());
}

void APlugInSystemSettingsView::comboBoxChanged(juce::ComboBox* box)
{
    ASystemSettings* settings = ASettingsControls::Settings();
    if (settings == nullptr)
        return;
    const int index = box->getSelectedItemIndex();
    if (box == fInputChannelSelector.get())
    {
        if (index >= 0)
            settings->SetMidiInputChannel(static_cast<unsigned long>(index));
    }
    else if (box == fPitchBendModeSelector.get())
    {
        if (index >= 0)
            settings->SetPitchBendMode(static_cast<unsigned long>(index));
    }
    else if (box == fPpqSelector.get())
    {
        if (index >= 0)
            settings->SetDefaultPpq(ASettingsControls::IntegerOf(box->getText()));
    }
    else if (box == fBeatIndicatorSelector.get())
    {
        if (index >= 0)
            settings->SetBeatIndicator(static_cast<unsigned long>(index));
    }
    else if (box == fRootNoteSelector.get())
    {
        settings->SetMidiRootNote(static_cast<uint32_t>(ASettingsControls::IntegerOf(box->getText())));
    }
}

void APlugInSystemSettingsView::sliderValueChanged(juce::Slider* slider)
{
    ASystemSettings* settings = ASettingsControls::Settings();
    if (slider == fPitchBendRangeSlider.get() && settings != nullptr)
        settings->SetPitchBendRange(static_cast<unsigned long>(slider->getValue()));
}

void APlugInSystemSettingsView::buttonClicked(juce::Button* button)
{
    if (button == fAboutButton.get())
    {
        ShowAboutBox();
        return;
    }
    ASystemSettings* settings = ASettingsControls::Settings();
    if (settings == nullptr)
        return;
    if (button == fTransposeNotesToggle.get())
    {
        settings->SetMidiInputShouldTranspose(button->getToggleState());
        ShouldTransposeChanged();
    }
    else if (button == fSlaveToHostTempoToggle.get())
        settings->SetSlaveToExternalTempo(button->getToggleState() ? 1 : 0);
}

void APlugInSystemSettingsView::ShouldTransposeChanged()
{
    ASystemSettings* settings = ASettingsControls::Settings();
    const bool on = settings != nullptr && settings->MidiInputShouldTranspose();
    fRootNoteLabel->setEnabled(on);
    fRootNoteSelector->setEnabled(on);
}

void APlugInSystemSettingsView::ShowAboutBox()
{
    if (fAboutBox == nullptr)
    {
        fAboutBox = std::make_unique<AAboutBox>();
        fAboutLookAndFeel = std::make_unique<juce::LookAndFeel_V1>();
        fAboutBox->setLookAndFeel(fAboutLookAndFeel.get());
        fAboutBox->setAlwaysOnTop(true);
        fAboutBox->addToDesktop(juce::ComponentPeer::windowHasCloseButton);
    }
    fAboutBox->centreWithSize(fAboutBox->getWidth(), fAboutBox->getHeight());
    fAboutBox->toFront(true);
    fAboutBox->setVisible(true);
}
