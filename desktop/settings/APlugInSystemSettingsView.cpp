/*
 * Builds and runs the settings panel used as a plug-in. The shared ASettingsRows supply most
 * controls, and this view adds the host-tempo toggle and the about button. Construction creates
 * the controls, sizes the view, then shows the current settings. Each listener callback fetches
 * the firmware's settings and, when they exist, lets the rows write the change; only the
 * host-tempo toggle and the about button are handled here. The about box and its look-and-feel are
 * made on the first press and kept for later ones.
 */
#include "desktop/settings/APlugInSystemSettingsView.h"

#include "desktop/settings/ASettingsControls.h"
#include "desktop/shell/app/AAboutBox.h"
#include "firmware/modes/system/ASystemSettings.h"

APlugInSystemSettingsView::APlugInSystemSettingsView()
    : juce::Component("Plug-In System Settings View"),
      fRows(*this, "Enable to allow translating of incoming MIDI notes.")
{
    using C = ASettingsControls;
    fSlaveToHostTempoToggle = C::MakeToggle(
        "slave to host tempo", "Slave To Host Tempo",
        "When Slave To Host Tempo is checked, the plug-in host will control the tempo of any playing pattern or song. ",
        this);
    addAndMakeVisible(*fSlaveToHostTempoToggle);
    fAboutButton = std::make_unique<juce::TextButton>("about button", juce::String());
    fAboutButton->setButtonText("About Tandor");
    fAboutButton->addListener(this);
    addAndMakeVisible(*fAboutButton);

    // Sizing comes after every control exists, because setSize triggers resized(), which positions
    // all of them.
    setSize(kWidth, kHeight);
    ShowValues();
}

// The about box is released before its look-and-feel. Default member destruction would go in
// reverse declaration order and free fAboutLookAndFeel first, while the box still points at it.
APlugInSystemSettingsView::~APlugInSystemSettingsView()
{
    fSlaveToHostTempoToggle.reset();
    fAboutButton.reset();
    fAboutBox.reset();
    fAboutLookAndFeel.reset();
}

void APlugInSystemSettingsView::ShowValues()
{
    ASystemSettings* settings = ASettingsControls::Settings();
    // Without settings the controls keep their construction defaults.
    if (settings == nullptr)
        return;
    fRows.ShowValues(*settings);
    // No notification, so showing the saved value does not call buttonClicked and write it back.
    fSlaveToHostTempoToggle->setToggleState(settings->ShouldSlaveToExternalTempo(), juce::dontSendNotification);
}

void APlugInSystemSettingsView::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xFFB9B9B9));
}

void APlugInSystemSettingsView::resized()
{
    fSlaveToHostTempoToggle->setBounds(32, 25, 240, 24);
    fRows.fTransposeNotesToggle->setBounds(32, 55, 240, 24);
    fRows.fRootNoteLabel->setBounds(56, 79, 152, 16);
    fRows.fRootNoteSelector->setBounds(216, 79, 88, 16);
    fRows.fInputChannelLabel->setBounds(32, 102, 176, 16);
    fRows.fInputChannelSelector->setBounds(216, 102, 88, 16);
    fRows.fPitchBendLabel->setBounds(32, 140, 176, 16);
    fRows.fPitchBendRangeSlider->setBounds(216, 140, 88, 16);
    fRows.fPitchBendModeLabel->setBounds(32, 164, 176, 16);
    fRows.fPitchBendModeSelector->setBounds(216, 164, 88, 16);
    fRows.fPpqLabel->setBounds(32, 201, 176, 24);
    fRows.fPpqSelector->setBounds(216, 204, 88, 16);
    fRows.fUserDataPathLabel->setBounds(32, 236, 176, 24);
    const juce::Rectangle<int> path = fRows.fUserDataPathLabel->getBounds();
    // The chooser goes directly under the path label: the label at y 236 with height 24 puts it at
    // (32, 260), 264 by 20.
    fRows.fDataFolderChooser->setBounds(path.translated(0, path.getHeight()).withSize(264, 20));
    fRows.fBeatIndicatorLabel->setBounds(32, 308, 176, 16);
    fRows.fBeatIndicatorSelector->setBounds(216, 308, 88, 16);
    fAboutButton->setBounds(32, 342, 150, 24);
}

void APlugInSystemSettingsView::filenameComponentChanged(juce::FilenameComponent* chooser)
{
    if (ASystemSettings* settings = ASettingsControls::Settings())
        fRows.WriteFolder(chooser, *settings);
}

void APlugInSystemSettingsView::comboBoxChanged(juce::ComboBox* box)
{
    if (ASystemSettings* settings = ASettingsControls::Settings())
        fRows.WriteChoice(box, *settings);
}

void APlugInSystemSettingsView::sliderValueChanged(juce::Slider* slider)
{
    if (ASystemSettings* settings = ASettingsControls::Settings())
        fRows.WriteSlider(slider, *settings);
}

void APlugInSystemSettingsView::buttonClicked(juce::Button* button)
{
    // Checked before the settings lookup, so the about box opens even when the firmware has no
    // settings yet.
    if (button == fAboutButton.get())
    {
        ShowAboutBox();
        return;
    }
    ASystemSettings* settings = ASettingsControls::Settings();
    // The rows get the first chance; WriteToggle returns true when the button was theirs and is
    // already written.
    if (settings == nullptr || fRows.WriteToggle(button, *settings))
        return;
    if (button == fSlaveToHostTempoToggle.get())
        settings->SetSlaveToExternalTempo(button->getToggleState() ? 1 : 0);
}

void APlugInSystemSettingsView::ShouldTransposeChanged()
{
    fRows.ShouldTransposeChanged();
}

void APlugInSystemSettingsView::ShowAboutBox()
{
    // Created only once; later presses re-centre the same window and raise it.
    if (fAboutBox == nullptr)
    {
        fAboutBox = std::make_unique<AAboutBox>();
        fAboutLookAndFeel = std::make_unique<juce::LookAndFeel_V1>();
        fAboutBox->setLookAndFeel(fAboutLookAndFeel.get());
        fAboutBox->setAlwaysOnTop(true);
        // Added to the desktop as its own window with a close button, not as a child of this view.
        fAboutBox->addToDesktop(juce::ComponentPeer::windowHasCloseButton);
    }
    fAboutBox->centreWithSize(fAboutBox->getWidth(), fAboutBox->getHeight());
    fAboutBox->toFront(true);
    fAboutBox->setVisible(true);
}
