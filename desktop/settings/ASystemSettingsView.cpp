#include "desktop/settings/ASystemSettingsView.h"

#include "desktop/settings/ASettingsControls.h"
#include "engine/core/facade/CoreLevels.h"
#include "base/messages/ABroadcaster.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/midi/AMidiInput.h"
#include "firmware/midi/AMidiOutput.h"
#include "firmware/modes/system/ASystemSettings.h"

#include <portmidi.h>

namespace
{
    const char* const kRootNoteTip = "Determines which MIDI note triggers pad 0 of bank 0";

    template <typename Port>
    std::vector<std::string> DeviceNames(Port* port)
    {
        std::vector<std::string> names;
        if (port == nullptr)
            return names;
        for (const PmDeviceInfo* info : port->GetDeviceList())
            if (info != nullptr && info->name != nullptr)
                names.emplace_back(info->name);
        return names;
    }
}

ASystemSettingsView::ASystemSettingsView()
    : juce::Component("System Settings View"), fAlive(std::make_shared<Alive>(Alive{this}))
{
    using C = ASettingsControls;
    fMidiInputDeviceSelector = C::MakeComboBox("midi input device", "midi input device", this);
    addAndMakeVisible(*fMidiInputDeviceSelector);
    fMidiOutputDeviceSelector = C::MakeComboBox("midi output device", "midi output device", this);
    addAndMakeVisible(*fMidiOutputDeviceSelector);
    fInputChannelSelector = C::MakeComboBox("input channel", "input channel", this);
    C::AddChannelItems(*fInputChannelSelector);
    addAndMakeVisible(*fInputChannelSelector);
    fInputDeviceLabel = C::MakeLabel("input device label", "Midi Input Port");
    addAndMakeVisible(*fInputDeviceLabel);
    fOutputDeviceLabel = C::MakeLabel("output device label", "Midi Output Port");
    addAndMakeVisible(*fOutputDeviceLabel);
    fInputChannelLabel = C::MakeLabel("input channel label", "Midi Input Channel");
    addAndMakeVisible(*fInputChannelLabel);
    fPitchBendLabel = C::MakeLabel("pitch bend label", "Pitch Bend Range");
    addAndMakeVisible(*fPitchBendLabel);
    fAudioInputSelector = C::MakeComboBox("audio input selector", "Audio Input", this);
    addAndMakeVisible(*fAudioInputSelector);
    fAudioInputLabel = C::MakeLabel("audio input label", "Audio Input");
    addAndMakeVisible(*fAudioInputLabel);
    fAudioOutputSelector = C::MakeComboBox("audio output selector", "Audio Output", this);
    addAndMakeVisible(*fAudioOutputSelector);
    fAudioOutputLabel = C::MakeLabel("audio output label", "Audio Output");
    addAndMakeVisible(*fAudioOutputLabel);
    fBufferSizeSelector = C::MakeComboBox("buffer size selector", "Buffer Size", this);
    addAndMakeVisible(*fBufferSizeSelector);
    fBufferSizeLabel = C::MakeLabel("buffer size label", "Latency");
    addAndMakeVisible(*fBufferSizeLabel);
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
    fTransposeNotesToggle = C::MakeToggle(
        "transpose notes toggle", "Transpose Midi Notes",
        "When checked the Midi Root Note value is subtracted from any note on and note off MIDI event note values.",
        this);
    addAndMakeVisible(*fTransposeNotesToggle);
    fMultiTimbralToggle = C::MakeToggle(
        "muti-timbral", "Receive Multi-Timbral",
        "When checked, each track in the current pattern of Pattern mode responds to the corresponding MIDI "
        "channel. For example, MIDI Channel 1 controls track 1. This works best when Midi Input Channel is set to "
        "\"Omni\". When not checked MIDI input only affects the currently selected track in Pattern Mode.",
        this);
    addAndMakeVisible(*fMultiTimbralToggle);
    fSlaveToMidiClockToggle = C::MakeToggle("slave to midi clock toggle", "Slave To Midi Clock",
                                            "When checked the tempo of the playing pattern or song is controlled by "
                                            "MIDI clock messages received from the input port.",
                                            this);
    addAndMakeVisible(*fSlaveToMidiClockToggle);
    fSendMidiClockToggle = C::MakeToggle("send midi clock toggle", "Send Midi Clock",
                                         "When checked the MIDI Readtime messages are sent including MIDI Clock.", this);
    addAndMakeVisible(*fSendMidiClockToggle);
    fDataFolderChooser = C::MakeDataFolderChooser(this);
    addAndMakeVisible(*fDataFolderChooser);

    setSize(kWidth, kHeight);
    ABroadcaster::AddListenerForMessage(kMsgMidiSetupChanged, this);
    ShowValues();
}

ASystemSettingsView::~ASystemSettingsView()
{
    // No broadcast reaches the view from here on; refills already posted find it gone.
    ABroadcaster::RemoveListener(this);
    fAlive->fView = nullptr;
    fMidiInputDeviceSelector.reset();
    fMidiOutputDeviceSelector.reset();
    fInputChannelSelector.reset();
    fInputDeviceLabel.reset();
    fOutputDeviceLabel.reset();
    fInputChannelLabel.reset();
    fPitchBendLabel.reset();
    fAudioInputSelector.reset();
    fAudioInputLabel.reset();
    fAudioOutputSelector.reset();
    fAudioOutputLabel.reset();
    fBufferSizeSelector.reset();
    fBufferSizeLabel.reset();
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
    fMultiTimbralToggle.reset();
    fSlaveToMidiClockToggle.reset();
    fSendMidiClockToggle.reset();
    fDataFolderChooser.reset();
}

void ASystemSettingsView::ShowValues()
{
    ASystemSettings* settings = ASettingsControls::Settings();
    if (settings == nullptr)
        return;
    // A saved choice the lists do not hold ("default", a device gone) shows the device in use.
    ASettingsControls::FillList(*fAudioInputSelector, Core::GetInputDeviceList(), settings->AudioInputDevice(), false);
    ASettingsControls::SelectIfNone(*fAudioInputSelector, juce::String(Core::AudioInputDeviceInUse()));
    ASettingsControls::FillList(*fAudioOutputSelector, Core::GetOutputDeviceList(), settings->AudioOutputDevice(),
                                false);
    ASettingsControls::SelectIfNone(*fAudioOutputSelector, juce::String(Core::AudioOutputDeviceInUse()));
    ASettingsControls::FillBufferSizes(*fBufferSizeSelector, settings->BufferSize());
    ASettingsControls::FillList(*fMidiInputDeviceSelector, DeviceNames(AFirmware::MidiInputSingleton()),
                                settings->MidiInputDevice(), true);
    // These three write their value back once the notification arrives.
    fInputChannelSelector->setSelectedItemIndex(static_cast<int>(settings->MidiInputChannel()),
                                                juce::sendNotificationAsync);
    ASettingsControls::FillList(*fMidiOutputDeviceSelector, DeviceNames(AFirmware::MidiOutputSingleton()),
                                settings->MidiOutputDevice(), true);
    fPitchBendRangeSlider->setValue(settings->PitchBendRange(), juce::sendNotificationAsync);
    fPitchBendModeSelector->setSelectedItemIndex(static_cast<int>(settings->PitchBendMode()),
                                                 juce::dontSendNotification);
    ASettingsControls::SelectText(*fPpqSelector, juce::String(settings->DefaultPpq()));
    fMultiTimbralToggle->setToggleState(settings->MultiTimbral(), juce::dontSendNotification);
    fTransposeNotesToggle->setToggleState(settings->MidiInputShouldTranspose(), juce::dontSendNotification);
    ShouldTransposeChanged();
    fRootNoteSelector->setText(juce::String(settings->MidiRootNote()), juce::dontSendNotification);
    fSendMidiClockToggle->setToggleState(settings->ShouldSendClock(), juce::dontSendNotification);
    fSlaveToMidiClockToggle->setToggleState(settings->ShouldSlaveToExternalTempo(), juce::dontSendNotification);
    getLookAndFeel().setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colours::blueviolet);
    fDataFolderChooser->setCurrentFile(juce::File(juce::String(settings->UserDataPath())), true,
                                       juce::dontSendNotification);
    fBeatIndicatorSelector->setSelectedItemIndex(static_cast<int>(settings->BeatIndicator()),
                                                 juce::sendNotificationAsync);
}

void ASystemSettingsView::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xFFB9B9B9));
}

void ASystemSettingsView::resized()
{
    // Three columns: labels from x 31, device lists from x 160 and the narrow value boxes from
    // x 216, all ending at x 304; each wide enough for its longest text.
    fMidiInputDeviceSelector->setBounds(160, 108, 144, 16);
    fMidiOutputDeviceSelector->setBounds(160, 262, 144, 16);
    fInputChannelSelector->setBounds(216, 238, 88, 16);
    fInputDeviceLabel->setBounds(31, 108, 126, 16);
    fOutputDeviceLabel->setBounds(31, 262, 126, 16);
    fInputChannelLabel->setBounds(31, 238, 176, 16);
    fPitchBendLabel->setBounds(31, 307, 176, 16);
    fAudioInputSelector->setBounds(160, 20, 144, 16);
    fAudioInputLabel->setBounds(32, 20, 125, 16);
    fAudioOutputSelector->setBounds(160, 44, 144, 16);
    fAudioOutputLabel->setBounds(32, 44, 125, 16);
    fBufferSizeSelector->setBounds(160, 68, 144, 16);
    fBufferSizeLabel->setBounds(31, 68, 126, 16);
    fPitchBendRangeSlider->setBounds(216, 307, 88, 16);
    fPitchBendModeLabel->setBounds(31, 331, 176, 16);
    fPitchBendModeSelector->setBounds(216, 331, 88, 16);
    fPpqLabel->setBounds(31, 368, 176, 24);
    fPpqSelector->setBounds(216, 371, 88, 16);
    fUserDataPathLabel->setBounds(31, 403, 176, 24);
    fBeatIndicatorLabel->setBounds(31, 475, 176, 16);
    fBeatIndicatorSelector->setBounds(216, 475, 88, 16);
    fRootNoteSelector->setBounds(216, 210, 88, 16);
    fRootNoteLabel->setBounds(55, 210, 152, 16);
    fTransposeNotesToggle->setBounds(29, 187, 240, 24);
    fMultiTimbralToggle->setBounds(29, 167, 240, 24);
    fSlaveToMidiClockToggle->setBounds(29, 147, 240, 24);
    fSendMidiClockToggle->setBounds(29, 128, 240, 24);
    const juce::Rectangle<int> path = fUserDataPathLabel->getBounds();
    fDataFolderChooser->setBounds(path.translated(0, path.getHeight()).withSize(273, 20));
}

void ASystemSettingsView::filenameComponentChanged(juce::FilenameComponent* chooser)
{
    ASystemSettings* settings = ASettingsControls::Settings();
    if (chooser != fDataFolderChooser.get() || settings == nullptr)
        return;
    const juce::String path = chooser->getCurrentFile().getFullPathName();
    if (path.isNotEmpty())
        settings->SetUserDataPath(path.toStdString());
}

void ASystemSettingsView::ListenerMessage(const MessageInfo& info)
{
    if (info.fId != kMsgMidiSetupChanged)
        return;
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        RefillMidiLists();
        return;
    }
    std::shared_ptr<Alive> alive = fAlive;
    juce::MessageManager::callAsync([alive] {
        if (alive->fView != nullptr)
            alive->fView->RefillMidiLists();
    });
}

void ASystemSettingsView::RefillMidiLists()
{
    ASystemSettings* settings = ASettingsControls::Settings();
    if (settings == nullptr)
        return;
    ASettingsControls::FillList(*fMidiInputDeviceSelector, DeviceNames(AFirmware::MidiInputSingleton()),
                                settings->MidiInputDevice(), true);
    ASettingsControls::FillList(*fMidiOutputDeviceSelector, DeviceNames(AFirmware::MidiOutputSingleton()),
                                settings->MidiOutputDevice(), true);
}

void ASystemSettingsView::comboBoxChanged(juce::ComboBox* box)
{
    ASystemSettings* settings = ASettingsControls::Settings();
    if (settings == nullptr)
        return;
    const juce::String text = box->getText();
    const int index = box->getSelectedItemIndex();
    // A device list shows nothing only while it has no selection: nothing to write then.
    if (box == fAudioInputSelector.get())
    {
        if (text.isNotEmpty())
            settings->SetAudioInputDevice(text.toStdString());
    }
    else if (box == fAudioOutputSelector.get())
    {
        if (text.isNotEmpty())
            settings->SetAudioOutputDevice(text.toStdString());
    }
    else if (box == fBufferSizeSelector.get())
    {
        if (box->getSelectedId() != 0)
            settings->SetBufferSize(static_cast<unsigned long>(box->getSelectedId()));
    }
    else if (box == fMidiInputDeviceSelector.get())
    {
        if (text.isNotEmpty())
            settings->SetMidiInputDevice(text.toStdString());
    }
    else if (box == fMidiOutputDeviceSelector.get())
    {
        if (text.isNotEmpty())
            settings->SetMidiOutputDevice(text.toStdString());
    }
    else if (box == fInputChannelSelector.get())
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
            settings->SetDefaultPpq(ASettingsControls::IntegerOf(text));
    }
    else if (box == fBeatIndicatorSelector.get())
    {
        if (index >= 0)
            settings->SetBeatIndicator(static_cast<unsigned long>(index));
    }
    else if (box == fRootNoteSelector.get())
    {
        settings->SetMidiRootNote(static_cast<uint32_t>(ASettingsControls::IntegerOf(text)));
    }
}

void ASystemSettingsView::sliderValueChanged(juce::Slider* slider)
{
    ASystemSettings* settings = ASettingsControls::Settings();
    if (slider == fPitchBendRangeSlider.get() && settings != nullptr)
        settings->SetPitchBendRange(static_cast<unsigned long>(slider->getValue()));
}

void ASystemSettingsView::buttonClicked(juce::Button* button)
{
    ASystemSettings* settings = ASettingsControls::Settings();
    if (settings == nullptr)
        return;
    const bool on = button->getToggleState();
    if (button == fTransposeNotesToggle.get())
    {
        settings->SetMidiInputShouldTranspose(on);
        ShouldTransposeChanged();
    }
    else if (button == fMultiTimbralToggle.get())
        settings->SetMultiTimbral(on);
    else if (button == fSlaveToMidiClockToggle.get())
        settings->SetSlaveToExternalTempo(on ? 1 : 0);
    else if (button == fSendMidiClockToggle.get())
        settings->SetMidiClockOut(on ? ASystemSettings::kClockOutMidiClock : ASystemSettings::kClockOutNone);
}

void ASystemSettingsView::ShouldTransposeChanged()
{
    ASystemSettings* settings = ASettingsControls::Settings();
    const bool on = settings != nullptr && settings->MidiInputShouldTranspose();
    fRootNoteLabel->setEnabled(on);
    fRootNoteSelector->setEnabled(on);
}
