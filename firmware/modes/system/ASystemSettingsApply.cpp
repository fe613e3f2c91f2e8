// Pushing the settings to the engine, MIDI and the file manager: once at start-up (Apply,
// with the initialisation errors), and the hardware unit's MIDI port switches and scripts.

#include "firmware/modes/system/ASystemSettings.h"

#include "engine/core/facade/Core.h"
#include "engine/core/facade/CoreLevels.h"
#include "firmware/midi/AMidiInput.h"
#include "firmware/midi/AMidiOutput.h"
#include "firmware/modes/system/ADeviceScriptRunner.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <cmath>
#include <exception>
#include <system_error>
#include <filesystem>
#include <iostream>

namespace
{
    // Pushes the stored settings into the audio engine, MIDI ports, hardware controls and user
    // file store, and drives the hardware unit's MIDI port switches and device scripts. Apply is
    // the start-up path: it reopens audio and MIDI devices, turns failures into readable messages
    // in fInitializationErrors, moves the user store through ApplyUserDataPath, then sends levels
    // and sends to Core. The per-port enable and mode setters keep fMidiInEnabled and
    // fMidiOutModes in step with the installed MIDI objects. USB port B also depends on the MIDI
    // gadget script, and file sharing parks port B and the gadget, restoring them when sharing
    // stops.
    const char* const kPortNames[] = {"Tandor DIN MIDI", "Tandor USB MIDI A", "Tandor USB MIDI B", "none"};

    const char* const kInputText = "Could not open audio input device: ";
    const char* const kOutputText = "Could not open audio output device: ";

    // A saved folder the store can move to: absolute and an existing folder.
    bool UsableFolder(const std::string& path)
    {
        std::error_code error;
        const std::filesystem::path folder(path);
        return folder.is_absolute() && std::filesystem::is_directory(folder, error);
    }
}

// Turns the code from OpenAudioDevices into messages, naming the saved devices. For example,
// result 4 with input "A" and output "" gives two messages, the second ending in an empty name.
// Results 2 to 4 give nothing when the relevant names are empty, and any unlisted code gives
// nothing.
std::vector<std::string> ASystemSettings::AudioStartupErrors(int result, const std::string& input, const std::string& output)
{
    switch (result)
    {
        case 1:
            return {"Unknown audio startup error"};
        case 2:
            if (!input.empty())
                return {kInputText + input};
            return {};
        case 3:
            if (!output.empty())
                return {kOutputText + output};
            return {};
        case 4:
            if (!input.empty() || !output.empty())
                return {kInputText + input, kOutputText + output};
            return {};
        case 5:
            return {"No audio device found."};
        default:
            return {};
    }
}

void ASystemSettings::Apply()
{
    {
        // The old list is cleared under the lock so readers never see errors from an earlier run
        // mixed with this one while devices are reopened.
        const std::lock_guard<std::mutex> lock(fStringLock);
        fInitializationErrors.clear();
    }
    // Errors are collected locally and published in one locked assignment further down.
    std::vector<std::string> errors;

    // The engine's first driver opened the saved devices already (PrepareEngineStart): they
    // are closed and opened again only when they differ. A saved device that could not be
    // opened is named once, and the one that runs in its place is kept.
    const std::string input = AudioInputDevice();
    const std::string output = AudioOutputDevice();
    // The driver asks its device for the saved rate; a device that refuses it runs at its
    // own, and that rate is kept so that the next start opens the device at once.
    PreferSavedSampleRate();
    const int opened = OpenAudioDevices();
    for (const std::string& text : AudioStartupErrors(opened, input, output))
        errors.push_back(text);

    const std::string midiInput = MidiInputDevice();
    const std::string midiOutput = MidiOutputDevice();
    AMidiInput* midiIn = AMidiInput::Installed();
    // A failed open is reported only for a real device name; a device set to "none" may return -1
    // without raising an error.
    if (midiIn != nullptr && midiIn->Open(midiInput) == -1 && midiInput != "none")
        errors.push_back("Could not open midi input device: " + midiInput);
    AMidiOutput* midiOut = AMidiOutput::Installed();
    if (midiOut != nullptr && midiOut->Open(midiOutput) == -1 && midiOutput != "none")
        errors.push_back("Could not open midi output device: " + midiOutput);
    // The channel is set only when a MIDI input object is installed, whether or not the open
    // succeeded.
    if (midiIn != nullptr)
        midiIn->SetChannel(MidiInputChannel());
    SetSlaveToExternalTempo(ShouldSlaveToExternalTempo());
    SetMidiClockOut(MidiClockOut());

    {
        const std::lock_guard<std::mutex> lock(fStringLock);
        // This assignment replaces the list, so ApplyUserDataPath must run after it; otherwise its
        // folder message would be overwritten.
        fInitializationErrors = errors;
    }
    ApplyUserDataPath();

    Core::SetMasterVolume(MasterVolume());
    const float rate = SampleRate();
    // Only a finite rate of at least 1 is passed on, and the cast truncates, so 44100.7 becomes
    // 44100.
    if (std::isfinite(rate) && rate >= 1.0f)
        Core::SetSampleRate(static_cast<unsigned>(rate));
    Core::SetBufferSize(BufferSize());
    Core::SetInputGain(InputGain());
    Core::SetInputConfiguration(static_cast<int>(InputConfiguration()));
    Core::SetInputPan(NormalizedInputPan());
    // Sends are stored as 0..127 and the engine takes 0..1, so 100 becomes about 0.787. Slot 2 is
    // the freak send, 1 the delay and 0 the verb.
    Core::SetInputFxSend(2, static_cast<float>(InputFreakSend()) / 127.0f);
    Core::SetInputFxSend(1, static_cast<float>(InputDelaySend()) / 127.0f);
    Core::SetInputFxSend(0, static_cast<float>(InputVerbSend()) / 127.0f);

    SetLineOutLevel(LineOutLevel());
    SetHeadphone1Volume(Headphone1Volume());
    SetHeadphone2Volume(Headphone2Volume());
    SetPhantomPower(PhantomPower());
    SetGlobalPadSensitivity(GlobalPadSensitivity());
    SetFootswitchControlsTransport(FootswitchControlsTransport() ? 1 : 0);
}

void ASystemSettings::ApplyUserDataPath()
{
    // Without an installed file manager there is no store to move, and no message is added.
    AHardwareFileManager* manager = AHardwareFileManager::Installed();
    if (manager == nullptr)
        return;
    const std::string saved = UserDataPath();
    const std::string fallback = AHardwareFileManager::DefaultUserDataPath();
    std::string folder = saved;
    // The default folder is used without checking. Any other saved path must be absolute and an
    // existing directory, or this run falls back to the default.
    if (saved != fallback && !UsableFolder(saved))
    {
        // An unplugged drive or a hand-edited path: this run uses the default folder, and the
        // saved one stays in the settings for the next start.
        folder = fallback;
        const std::lock_guard<std::mutex> lock(fStringLock);
        fInitializationErrors.push_back("The data folder " + saved + " is not available; using " + fallback
                                        + " for now.");
    }
    // The user store moves to the folder; no UserDataPathChange is posted here.
    try
    {
        manager->SetUserDataPath(folder);
    }
    catch (const std::exception& e)
    {
        // The program runs on without a user store and says why.
        const std::lock_guard<std::mutex> lock(fStringLock);
        // Appended under the lock because Apply has already published its list.
        fInitializationErrors.push_back(e.what());
    }
}

std::string ASystemSettings::MidiPortName(DeviceMidiPorts port, MidiPortDirection)
{
    // Ports outside DIN..USB B map to the last table entry. The direction argument does not change
    // the name.
    const int index = port >= kDinPort && port <= kUsbPortB ? port : 3;
    return kPortNames[index];
}

void ASystemSettings::EnableMidiInPort(DeviceMidiPorts port, bool enable)
{
    // Out-of-range ports are ignored and their stored switch is left unchanged.
    if (port < kDinPort || port > kUsbPortB)
        return;
    AMidiInput* input = AMidiInput::Installed();
    if (input != nullptr)
    {
        if (!enable)
        {
            // Disabling closes the port without checking whether it was open.
            input->Close(port);
        }
        else if (!input->IsOpen(port))
        {
            const std::string name = MidiPortName(port, kInputSide);
            if (input->Open(port, name) == -1)
            {
                // A port that fails to open is recorded as disabled, so the stored switch matches
                // the real port state.
                enable = false;
                std::cerr << "Failed to open MIDI input port " << name << "." << std::endl;
            }
        }
    }
    // Recorded even when no MIDI input is installed, so the switch is saved and applied once one
    // exists.
    fMidiInEnabled[port] = enable;
}

void ASystemSettings::EnableMidiDinIn(unsigned long on)
{
    EnableMidiInPort(kDinPort, on != 0);
}

void ASystemSettings::EnableMidiUsbPortAIn(unsigned long on)
{
    EnableMidiInPort(kUsbPortA, on != 0);
}

bool ASystemSettings::UsbPortBIdle() const
{
    // True only when port B's input is off and its output mode is 0, that is, nothing uses port B
    // yet.
    return !fMidiInEnabled[kUsbPortB].load() && fMidiOutModes[kUsbPortB].load() == 0;
}

void ASystemSettings::EnableMidiUsbPortBIn(unsigned long on)
{
    // Turning port B on for the first time starts the gadget before the port is opened.
    // StartMidiGadget itself does nothing if the gadget already runs.
    if (on != 0 && UsbPortBIdle())
        StartMidiGadget(true);
    EnableMidiInPort(kUsbPortB, on != 0);
}

void ASystemSettings::SetMidiOutputStreamMode(DeviceMidiPorts port, uint32_t mode)
{
    // Out-of-range ports and modes above thru are ignored and leave the stored mode unchanged.
    if (port < kDinPort || port > kUsbPortB || mode > AMidiOutput::kStreamModeThru)
        return;
    if (AMidiOutput* output = AMidiOutput::Installed())
    {
        // Any mode other than off opens the port first; the open result is not checked before the
        // mode is set.
        if (mode != AMidiOutput::kStreamModeOff)
            output->Open(port, MidiPortName(port, kOutputSide));
        output->SetMode(port, static_cast<AMidiOutput::StreamMode>(mode));
    }
    // Stored whether or not an output object is installed.
    fMidiOutModes[port] = mode;
}

void ASystemSettings::SetMidiDinOutMode(unsigned long mode)
{
    SetMidiOutputStreamMode(kDinPort, static_cast<uint32_t>(mode));
}

void ASystemSettings::SetMidiUsbPortAOutMode(unsigned long mode)
{
    SetMidiOutputStreamMode(kUsbPortA, static_cast<uint32_t>(mode));
}

void ASystemSettings::SetMidiUsbPortBOutMode(unsigned long mode)
{
    // As with the input, the first use of port B starts the gadget before the port's mode is set.
    if (mode != 0 && UsbPortBIdle())
        StartMidiGadget(true);
    SetMidiOutputStreamMode(kUsbPortB, static_cast<uint32_t>(mode));
}

void ASystemSettings::TellMidiSetupChanged()
{
    portMidiNotificationCallback(0);
}

void ASystemSettings::StartMidiGadget(bool rescan)
{
    if (fMidiGadgetRunning.load())
        return;
    // The flag is set only after the script runs and, when rescan is requested, after listeners
    // have been told that MIDI ports changed.
    ADeviceScriptRunner::Current().Run(ADeviceScriptRunner::kStartMidiGadget);
    if (rescan)
        TellMidiSetupChanged();
    fMidiGadgetRunning = true;
}

void ASystemSettings::StopMidiGadget()
{
    if (!fMidiGadgetRunning.load())
        return;
    // Stopping always notifies listeners, since port B disappears from the system.
    ADeviceScriptRunner::Current().Run(ADeviceScriptRunner::kStopMidiGadget);
    TellMidiSetupChanged();
    fMidiGadgetRunning = false;
}

void ASystemSettings::StartFileShare()
{
    // The state is captured before port B is switched off below; saving it afterwards would always
    // store off and mode 0.
    fMidiGadgetWasRunning = fMidiGadgetRunning.load();
    fSavedMidiUsbPortBInEnabled = fMidiInEnabled[kUsbPortB].load();
    fSavedMidiUsbPortBOutMode = fMidiOutModes[kUsbPortB].load();
    // Passing 0 never starts the gadget, so these two calls only close port B before the gadget
    // script stops it.
    EnableMidiUsbPortBIn(0);
    SetMidiUsbPortBOutMode(0);
    StopMidiGadget();
    ADeviceScriptRunner::Current().Run(ADeviceScriptRunner::kStartFileShare);
}

void ASystemSettings::StopFileShare()
{
    ADeviceScriptRunner::Current().Run(ADeviceScriptRunner::kStopFileShare);
    // Port B is restored only if the gadget was running when sharing started; otherwise it stays
    // off.
    if (!fMidiGadgetWasRunning.load())
        return;
    StartMidiGadget(true);
    // The gadget is started first so that the reopened port B exists before its saved switch and
    // mode are applied.
    EnableMidiUsbPortBIn(fSavedMidiUsbPortBInEnabled.load() ? 1 : 0);
    SetMidiUsbPortBOutMode(fSavedMidiUsbPortBOutMode.load());
}
