/*
 * Builds the full desktop settings panel: its own audio, latency, MIDI device and clock controls,
 * plus the shared rows of ASettingsRows, all filled from the system settings when the view is
 * built. Every control reports to this view as its listener. Each handler first offers the change
 * to the shared rows' Write call, and only a control they decline is matched against the view's
 * own members and written through its setter. MIDI setup broadcasts refill the MIDI lists, either
 * at once on the GUI thread or through a posted call that checks the shared Alive record, which
 * the destructor clears.
 */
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
    // Port is any type whose GetDeviceList yields PmDeviceInfo pointers, here the MIDI input and
    // output singletons; entries that are null or have no name are skipped.
    template <typename Port>
    std::vector<std::string> DeviceNames(Port* port)
    {
        std::vector<std::string> names;
        // Without a port the list is empty, so the selector is filled with no devices.
        if (port == nullptr)
            return names;
        for (const PmDeviceInfo* info : port->GetDeviceList())
            if (info != nullptr && info->name != nullptr)
                names.emplace_back(info->name);
        return names;
    }
}

// Members start in declaration order, so fAlive exists first, and fRows then builds its controls
// with this view as parent and as all four listeners before the body runs.
ASystemSettingsView::ASystemSettingsView()
    : juce::Component("System Settings View"),
      fAlive(std::make_shared<Alive>(Alive{this})),
      fRows(*this,
            "When checked the Midi Root Note value is subtracted from any note on and note off MIDI event note values.")
{
    using C = ASettingsControls;
    fMidiInputDeviceSelector = C::MakeComboBox("midi input device", "midi input device", this);
    addAndMakeVisible(*fMidiInputDeviceSelector);
    fMidiOutputDeviceSelector = C::MakeComboBox("midi output device", "midi output device", this);
    addAndMakeVisible(*fMidiOutputDeviceSelector);
    fInputDeviceLabel = C::MakeLabel("input device label", "Midi Input Port");
    addAndMakeVisible(*fInputDeviceLabel);
    fOutputDeviceLabel = C::MakeLabel("output device label", "Midi Output Port");
    addAndMakeVisible(*fOutputDeviceLabel);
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

    // setSize calls resized, which dereferences every control, so it must follow the creation of
    // all of them; ShowValues then loads the settings into the finished controls.
    setSize(kWidth, kHeight);
    ABroadcaster::AddListenerForMessage(kMsgMidiSetupChanged, this);
    ShowValues();
}

ASystemSettingsView::~ASystemSettingsView()
{
    // No broadcast reaches the view from here on; refills already posted find it gone.
    ABroadcaster::RemoveListener(this);
    // A posted refill holds its own copy of the Alive pointer, so the record outlives the view;
    // clearing fView makes such a refill skip instead of touching a deleted view.
    fAlive->fView = nullptr;
    // Releases the view's own controls here, in declaration order; the shared rows' controls go
    // later, when fRows is destroyed after this body.
    fMidiInputDeviceSelector.reset();
    fMidiOutputDeviceSelector.reset();
    fInputDeviceLabel.reset();
    fOutputDeviceLabel.reset();
    fAudioInputSelector.reset();
    fAudioInputLabel.reset();
    fAudioOutputSelector.reset();
    fAudioOutputLabel.reset();
    fBufferSizeSelector.reset();
    fBufferSizeLabel.reset();
    fMultiTimbralToggle.reset();
    fSlaveToMidiClockToggle.reset();
    fSendMidiClockToggle.reset();
}

void ASystemSettingsView::ShowValues()
{
    ASystemSettings* settings = ASettingsControls::Settings();
    // Without settings every control keeps its freshly built, empty state.
    if (settings == nullptr)
        return;
    ShowAudioDevices();
    ASettingsControls::FillBufferSizes(*fBufferSizeSelector, settings->BufferSize());
    RefillMidiLists();
    // dontSendNotification keeps buttonClicked from writing back the values just read.
    fMultiTimbralToggle->setToggleState(settings->MultiTimbral(), juce::dontSendNotification);
    fSendMidiClockToggle->setToggleState(settings->ShouldSendClock(), juce::dontSendNotification);
    fSlaveToMidiClockToggle->setToggleState(settings->ShouldSlaveToExternalTempo(), juce::dontSendNotification);
    fRows.ShowValues(*settings);
}

// Called when the view is built and again after each audio device choice.
void ASystemSettingsView::ShowAudioDevices()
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
}

void ASystemSettingsView::paint(juce::Graphics& g)
{
    // One solid colour behind every control.
    g.fillAll(juce::Colour(0xFFB9B9B9));
}

void ASystemSettingsView::resized()
{
    // Three columns: labels from x 31, device lists from x 160 and the narrow value boxes from
    // x 216, all ending at x 304; each wide enough for its longest text.
    fMidiInputDeviceSelector->setBounds(160, 108, 144, 16);
    fMidiOutputDeviceSelector->setBounds(160, 262, 144, 16);
    fRows.fInputChannelSelector->setBounds(216, 238, 88, 16);
    fInputDeviceLabel->setBounds(31, 108, 126, 16);
    fOutputDeviceLabel->setBounds(31, 262, 126, 16);
    fRows.fInputChannelLabel->setBounds(31, 238, 176, 16);
    fRows.fPitchBendLabel->setBounds(31, 307, 176, 16);
    fAudioInputSelector->setBounds(160, 20, 144, 16);
    fAudioInputLabel->setBounds(32, 20, 125, 16);
    fAudioOutputSelector->setBounds(160, 44, 144, 16);
    fAudioOutputLabel->setBounds(32, 44, 125, 16);
    fBufferSizeSelector->setBounds(160, 68, 144, 16);
    fBufferSizeLabel->setBounds(31, 68, 126, 16);
    fRows.fPitchBendRangeSlider->setBounds(216, 307, 88, 16);
    fRows.fPitchBendModeLabel->setBounds(31, 331, 176, 16);
    fRows.fPitchBendModeSelector->setBounds(216, 331, 88, 16);
    fRows.fPpqLabel->setBounds(31, 368, 176, 24);
    fRows.fPpqSelector->setBounds(216, 371, 88, 16);
    fRows.fUserDataPathLabel->setBounds(31, 403, 176, 24);
    fRows.fBeatIndicatorLabel->setBounds(31, 475, 176, 16);
    fRows.fBeatIndicatorSelector->setBounds(216, 475, 88, 16);
    // The root note row sits just under the transpose toggle (187 + 24 = 211), with its label
    // indented to x 55.
    fRows.fRootNoteSelector->setBounds(216, 210, 88, 16);
    fRows.fRootNoteLabel->setBounds(55, 210, 152, 16);
    fRows.fTransposeNotesToggle->setBounds(29, 187, 240, 24);
    // The four toggles stack upward from y 187 in steps of about 20, each 24 high, so their boxes
    // overlap slightly.
    fMultiTimbralToggle->setBounds(29, 167, 240, 24);
    fSlaveToMidiClockToggle->setBounds(29, 147, 240, 24);
    fSendMidiClockToggle->setBounds(29, 128, 240, 24);
    // The folder chooser goes directly under the path label: it keeps the label's x of 31 and
    // starts at y 403 + 24 = 427. Its width of 273 ends it at x 304, the right edge of the other
    // columns.
    const juce::Rectangle<int> path = fRows.fUserDataPathLabel->getBounds();
    fRows.fDataFolderChooser->setBounds(path.translated(0, path.getHeight()).withSize(273, 20));
}

void ASystemSettingsView::filenameComponentChanged(juce::FilenameComponent* chooser)
{
    // The folder chooser belongs to the shared rows, so only they can write it.
    if (ASystemSettings* settings = ASettingsControls::Settings())
        fRows.WriteFolder(chooser, *settings);
}

void ASystemSettingsView::ListenerMessage(const MessageInfo& info)
{
    if (info.fId != kMsgMidiSetupChanged)
        return;
    // A broadcast on the GUI thread refills at once; any other thread posts the refill to the
    // message thread.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        RefillMidiLists();
        return;
    }
    // The lambda captures a copy of the shared record, not this, so it stays valid even if the
    // view is deleted before it runs.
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
    // Unlike the audio lists, the MIDI lists are filled with true as the last argument and are not
    // followed by SelectIfNone.
    ASettingsControls::FillList(*fMidiInputDeviceSelector, DeviceNames(AFirmware::MidiInputSingleton()),
                                settings->MidiInputDevice(), true);
    ASettingsControls::FillList(*fMidiOutputDeviceSelector, DeviceNames(AFirmware::MidiOutputSingleton()),
                                settings->MidiOutputDevice(), true);
}

void ASystemSettingsView::comboBoxChanged(juce::ComboBox* box)
{
    ASystemSettings* settings = ASettingsControls::Settings();
    // WriteChoice answers true for the shared rows' boxes, which are then fully handled; no
    // settings means nothing is written.
    if (settings == nullptr || fRows.WriteChoice(box, *settings))
        return;
    const juce::String text = box->getText();
    // A device list shows nothing only while it has no selection: nothing to write then.
    // The other side may have moved with a device change: both lists show what runs.
    if (box == fAudioInputSelector.get())
    {
        if (text.isNotEmpty())
            settings->SetAudioInputDevice(text.toStdString());
        ShowAudioDevices();
    }
    else if (box == fAudioOutputSelector.get())
    {
        if (text.isNotEmpty())
            settings->SetAudioOutputDevice(text.toStdString());
        ShowAudioDevices();
    }
    else if (box == fBufferSizeSelector.get())
    {
        // The selected id is the buffer size itself. For example, choosing the item with id 256
        // calls SetBufferSize(256). Id 0 means nothing is selected and writes nothing.
        if (box->getSelectedId() != 0)
            settings->SetBufferSize(static_cast<unsigned long>(box->getSelectedId()));
    }
    else if (box == fMidiInputDeviceSelector.get())
    {
        // The MIDI lists are not refilled here; the next kMsgMidiSetupChanged broadcast does that.
        if (text.isNotEmpty())
            settings->SetMidiInputDevice(text.toStdString());
    }
    else if (box == fMidiOutputDeviceSelector.get())
    {
        if (text.isNotEmpty())
            settings->SetMidiOutputDevice(text.toStdString());
    }
}

void ASystemSettingsView::sliderValueChanged(juce::Slider* slider)
{
    // The pitch-bend range slider is the only slider, and it belongs to the shared rows, so the
    // result is not needed.
    if (ASystemSettings* settings = ASettingsControls::Settings())
        fRows.WriteSlider(slider, *settings);
}

void ASystemSettingsView::buttonClicked(juce::Button* button)
{
    ASystemSettings* settings = ASettingsControls::Settings();
    if (settings == nullptr || fRows.WriteToggle(button, *settings))
        return;
    // When clicked, the toggle already holds its new state.
    const bool on = button->getToggleState();
    if (button == fMultiTimbralToggle.get())
        settings->SetMultiTimbral(on);
    else if (button == fSlaveToMidiClockToggle.get())
        settings->SetSlaveToExternalTempo(on ? 1 : 0);
    else if (button == fSendMidiClockToggle.get())
        settings->SetMidiClockOut(on ? ASystemSettings::kClockOutMidiClock : ASystemSettings::kClockOutNone);
}

void ASystemSettingsView::ShouldTransposeChanged()
{
    // The root note controls belong to the shared rows.
    fRows.ShouldTransposeChanged();
}
