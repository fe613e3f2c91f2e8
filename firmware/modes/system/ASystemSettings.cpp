/*
 * Keeps the firmware's device and host settings: strings and lists behind one mutex, every number
 * in its own atomic. Plain setters only store; the others store and then push the value to the
 * engine (Core), the installed MIDI input or output, the firmware services or the file manager.
 * Audio device changes check the name against the engine's list, reopen the driver, adopt whatever
 * device and rate the driver actually runs on, and queue one LCD note with any errors. Copying
 * takes the other object's lock and then its own, never both at once, then copies the numbers one
 * by one.
 */
#include "firmware/modes/system/ASystemSettings.h"

#include "engine/core/facade/Core.h"
#include "engine/core/facade/CoreLevels.h"
#include "engine/core/facade/CorePluginMode.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/midi/AMidiInput.h"
#include "firmware/midi/AMidiOutput.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Posts an event with the given type, data and modifiers; the other event fields are 0 and
    // null.
    void SendFirmwareEvent(FirmwareEventType type, void* data, FirmwareEventModifiers modifiers)
    {
        AFirmwareServices::Post(AFirmwareEvent(type, data, 0, nullptr, modifiers));
    }

    // With the pan scale, -70 to 70 (range 140), a value of 35 gives (35 + 70) / 140 = 0.75.
    float PercentOfRange(int value, int minimum, int range)
    {
        return static_cast<float>(value - minimum) / static_cast<float>(range);
    }

    // The engine's share of a send, 0 to 1 for 0 to 127.
    float SendAmount(unsigned long value)
    {
        // 127 gives 1.0 and 100 gives about 0.787; values above 127 are not limited and give more
        // than 1.
        return static_cast<float>(value) / 127.0f;
    }

    // The rate as the engine takes it; a rate that is not a positive number gives none.
    unsigned TruncatedRate(float rate)
    {
        // 44100.7 gives 44100; NaN, infinity, anything below 1 or from 1e7 up gives 0, which
        // callers take as "tell the engine nothing".
        return std::isfinite(rate) && rate >= 1.0f && rate < 1.0e7f ? static_cast<unsigned>(rate) : 0;
    }
}

ASystemSettings::ASystemSettings()
{
    // Fields that UseDefaultSettings leaves alone keep their member initialisers.
    UseDefaultSettings();
}

ASystemSettings::ASystemSettings(const ASystemSettings& other)
{
    // Members are first built from their initialisers, then overwritten.
    CopyFrom(other);
}

ASystemSettings& ASystemSettings::operator=(const ASystemSettings& other)
{
    // Without this check, self-assignment would lock fStringLock while it is already held, and
    // std::mutex is not recursive.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

ASystemSettings::~ASystemSettings() = default;

void ASystemSettings::CopyFrom(const ASystemSettings& other)
{
    {
        // The other's strings first, then ours: never both locks at once.
        std::vector<std::string> errors;
        std::vector<std::string> ignored;
        std::string strings[9];
        {
            // Copies are taken under the other object's lock only, then written under ours below.
            const std::lock_guard<std::mutex> lock(other.fStringLock);
            errors = other.fInitializationErrors;
            ignored = other.fIgnoredVersions;
            strings[0] = other.fMidiInputDevice;
            strings[1] = other.fMidiOutputDevice;
            strings[2] = other.fAudioInputDevice;
            strings[3] = other.fAudioOutputDevice;
            strings[4] = other.fUserDataPath;
            strings[5] = other.fPlazmPack;
            strings[6] = other.fPlazmModeName;
            strings[7] = other.fPlugInFormat;
        }
        const std::lock_guard<std::mutex> lock(fStringLock);
        fInitializationErrors = errors;
        fIgnoredVersions = ignored;
        fMidiInputDevice = strings[0];
        fMidiOutputDevice = strings[1];
        fAudioInputDevice = strings[2];
        fAudioOutputDevice = strings[3];
        fUserDataPath = strings[4];
        fPlazmPack = strings[5];
        fPlazmModeName = strings[6];
        fPlugInFormat = strings[7];
    }
    // Each number is read atomically, but not as one snapshot: a write on another thread during
    // the copy can leave a mix of old and new values.
    fMidiInputChannel = other.fMidiInputChannel.load();
    fMultiTimbral = other.fMultiTimbral.load();
    fMidiInputShouldTranspose = other.fMidiInputShouldTranspose.load();
    fMidiRootNote = other.fMidiRootNote.load();
    fPitchBendRange = other.fPitchBendRange.load();
    fPitchBendMode = other.fPitchBendMode.load();
    fSampleRate = other.fSampleRate.load();
    fBufferSize = other.fBufferSize.load();
    fDefaultPpq = other.fDefaultPpq.load();
    fBeatIndicator = other.fBeatIndicator.load();
    fMasterVolume = other.fMasterVolume.load();
    fHeadphoneVolumes[0] = other.fHeadphoneVolumes[0].load();
    fHeadphoneVolumes[1] = other.fHeadphoneVolumes[1].load();
    fInputGain = other.fInputGain.load();
    fInputConfiguration = other.fInputConfiguration.load();
    fRecordConfiguration = other.fRecordConfiguration.load();
    fInputPan = other.fInputPan.load();
    fInputFreakSend = other.fInputFreakSend.load();
    fInputDelaySend = other.fInputDelaySend.load();
    fInputVerbSend = other.fInputVerbSend.load();
    fExportBitDepth = other.fExportBitDepth.load();
    fSamplingBitDepth = other.fSamplingBitDepth.load();
    fLineOutLevel = other.fLineOutLevel.load();
    fPhantomPower = other.fPhantomPower.load();
    fMidiGadgetRunning = other.fMidiGadgetRunning.load();
    fMidiGadgetWasRunning = other.fMidiGadgetWasRunning.load();
    fSavedMidiUsbPortBInEnabled = other.fSavedMidiUsbPortBInEnabled.load();
    fSavedMidiUsbPortBOutMode = other.fSavedMidiUsbPortBOutMode.load();
    fPitchWheelMin = other.fPitchWheelMin.load();
    fPitchWheelMax = other.fPitchWheelMax.load();
    fModWheelMin = other.fModWheelMin.load();
    fModWheelMax = other.fModWheelMax.load();
    fGlobalPadSensitivity = other.fGlobalPadSensitivity.load();
    fFootswitchControlsTransport = other.fFootswitchControlsTransport.load();
    for (int port = 0; port < kNumDeviceMidiPorts; ++port)
    {
        fMidiInEnabled[port] = other.fMidiInEnabled[port].load();
        fMidiOutModes[port] = other.fMidiOutModes[port].load();
    }
    fSlaveToExternalTempo = other.fSlaveToExternalTempo.load();
    fClockOut = other.fClockOut.load();
}

void ASystemSettings::UseDefaultSettings()
{
    {
        const std::lock_guard<std::mutex> lock(fStringLock);
        // The strings are reset under the lock; the numbers below need no lock.
        fMidiInputDevice = "none";
        fMidiOutputDevice = "none";
        fAudioInputDevice = "default";
        fAudioOutputDevice = "default";
        // The folder comes from the file manager's default, not from a fixed string.
        fUserDataPath = AHardwareFileManager::DefaultUserDataPath();
        fPlazmPack = "Factory";
        fPlazmModeName = "Black";
    }
    fMidiInputChannel = 0;
    fMultiTimbral = false;
    fMidiInputShouldTranspose = false;
    fMidiRootNote = 0;
    fPitchBendRange = 12;
    fPitchBendMode = 0;
    fSampleRate = 44100.0f;
    fBufferSize = 1024;
    fDefaultPpq = 96;
    fBeatIndicator = 2;
    fMasterVolume = 1.0f;
    fHeadphoneVolumes[0] = 0.316228f;
    fHeadphoneVolumes[1] = 0.316228f;
    fInputGain = 1.0f;
    fInputConfiguration = 0;
    fRecordConfiguration = 0;
    fInputPan = 0.5f;
    fInputFreakSend = 100;
    fInputDelaySend = 100;
    fInputVerbSend = 100;
    fExportBitDepth = 16;
    fSamplingBitDepth = 16;
    fLineOutLevel = 0;
    fPhantomPower = 0;
    // Only the DIN port listens by default, and only DIN sends (mode Out); both USB ports are off.
    fMidiInEnabled[kDinPort] = true;
    fMidiInEnabled[kUsbPortA] = false;
    fMidiInEnabled[kUsbPortB] = false;
    fMidiOutModes[kDinPort] = AMidiOutput::kStreamModeOut;
    fMidiOutModes[kUsbPortA] = AMidiOutput::kStreamModeOff;
    fMidiOutModes[kUsbPortB] = AMidiOutput::kStreamModeOff;
    // Following external tempo is on by default only when running as a plug-in.
    fSlaveToExternalTempo = IsPlugInMode();
    fClockOut = kClockOutNone;
}

std::vector<std::string> ASystemSettings::GetInitializationErrors() const
{
    const std::lock_guard<std::mutex> lock(fStringLock);
    // Returns a copy, so the caller holds no lock while using it.
    return fInitializationErrors;
}

// ---- Ignored versions ----

void ASystemSettings::AddVersionToIgnore(const std::string& version)
{
    const std::lock_guard<std::mutex> lock(fStringLock);
    // No duplicate check: adding the same version twice stores it twice, which ShouldIgnoreVersion
    // does not mind.
    fIgnoredVersions.push_back(version);
}

bool ASystemSettings::ShouldIgnoreVersion(const std::string& version) const
{
    const std::lock_guard<std::mutex> lock(fStringLock);
    // Exact, case-sensitive match.
    return std::find(fIgnoredVersions.begin(), fIgnoredVersions.end(), version) != fIgnoredVersions.end();
}

std::vector<std::string> ASystemSettings::IgnoredVersions() const
{
    const std::lock_guard<std::mutex> lock(fStringLock);
    return fIgnoredVersions;
}

// ---- Plug-in mode ----

bool ASystemSettings::IsPlugInMode() const
{
    // Asked of the engine on each call, not stored.
    return Core::IsPluginMode();
}

std::string ASystemSettings::PlugInFormat() const
{
    const std::lock_guard<std::mutex> lock(fStringLock);
    return fPlugInFormat;
}

void ASystemSettings::SetPlugInFormat(const char* format)
{
    const std::lock_guard<std::mutex> lock(fStringLock);
    // A null format is stored as an empty string.
    fPlugInFormat = format != nullptr ? format : "";
}

// ---- MIDI ----

void ASystemSettings::SetMidiInputChannel(unsigned long channel)
{
    // Channels above 16 become 16 (20 gives 16); the input is then told the stored value.
    fMidiInputChannel = static_cast<uint32_t>(std::min(channel, 16ul));
    if (AMidiInput* input = AMidiInput::Installed())
        input->SetChannel(fMidiInputChannel.load());
}

std::string ASystemSettings::MidiInputDevice() const
{
    const std::lock_guard<std::mutex> lock(fStringLock);
    return fMidiInputDevice;
}

std::string ASystemSettings::MidiOutputDevice() const
{
    const std::lock_guard<std::mutex> lock(fStringLock);
    return fMidiOutputDevice;
}

void ASystemSettings::SetMidiInputDeviceName(const std::string& name)
{
    const std::lock_guard<std::mutex> lock(fStringLock);
    fMidiInputDevice = name;
}

void ASystemSettings::SetMidiOutputDeviceName(const std::string& name)
{
    const std::lock_guard<std::mutex> lock(fStringLock);
    fMidiOutputDevice = name;
}

void ASystemSettings::SetMidiInputDevice(std::string name)
{
    SetMidiInputDeviceName(name);
    if (AMidiInput* input = AMidiInput::Installed())
    {
        // Closed before opening, so a failed open leaves the input closed; the result of Open is
        // not checked.
        input->Close();
        input->Open(name);
    }
}

void ASystemSettings::SetMidiOutputDevice(std::string name)
{
    SetMidiOutputDeviceName(name);
    if (AMidiOutput* output = AMidiOutput::Installed())
    {
        // Same order as the input: close, then open, with no check of the result.
        output->Close();
        output->Open(name);
    }
}

void ASystemSettings::SetMidiRootNote(uint32_t note)
{
    // Only the low seven bits are kept: 130 gives 2, transposition on; 128 gives 0, transposition
    // off.
    const uint32_t root = note & 0x7F;
    fMidiRootNote = root;
    fMidiInputShouldTranspose = root != 0;
}

// ---- Clock ----

void ASystemSettings::SetMidiClockOut(ClockOut mode)
{
    fClockOut = mode;
    // Only MIDI clock switches the clock sender on; MTC is stored but SendMidiClock gets false.
    AFirmwareServices::SendMidiClock(mode == kClockOutMidiClock);
}

void ASystemSettings::SetSlaveToExternalTempo(unsigned long slave)
{
    fSlaveToExternalTempo = slave != 0;
    // Any nonzero value counts as on, for both the stored flag and the follower.
    AFirmwareServices::FollowExternalTempo(slave != 0);
}

// ---- Audio devices, rate and buffer ----

std::string ASystemSettings::AudioInputDevice() const
{
    const std::lock_guard<std::mutex> lock(fStringLock);
    return fAudioInputDevice;
}

std::string ASystemSettings::AudioOutputDevice() const
{
    const std::lock_guard<std::mutex> lock(fStringLock);
    return fAudioOutputDevice;
}

std::string ASystemSettings::ValidateAudioDevice(std::string name, std::vector<std::string> devices)
{
    // An empty list always gives "default".
    return std::find(devices.begin(), devices.end(), name) != devices.end() ? name : std::string("default");
}

void ASystemSettings::SetAudioInputDevice(std::string name)
{
    // Checked before the lock is taken; the lock is released before OpenAudioDevices, which takes
    // it again itself.
    const std::string device = ValidateAudioDevice(name, Core::GetInputDeviceList());
    {
        const std::lock_guard<std::mutex> lock(fStringLock);
        fAudioInputDevice = device;
    }
    // The other side's name is read for the note, before the driver may replace it.
    const std::string output = AudioOutputDevice();
    const int result = OpenAudioDevices();
    TellAudioDeviceChange(result, device, output);
}

void ASystemSettings::SetAudioOutputDevice(std::string name)
{
    const std::string device = ValidateAudioDevice(name, Core::GetOutputDeviceList());
    {
        const std::lock_guard<std::mutex> lock(fStringLock);
        fAudioOutputDevice = device;
    }
    const std::string input = AudioInputDevice();
    const int result = OpenAudioDevices();
    TellAudioDeviceChange(result, input, device);
}

int ASystemSettings::OpenAudioDevices()
{
    const std::string input = AudioInputDevice();
    const std::string output = AudioOutputDevice();
    // Results 2 and 4 replace the stored input with the device the engine reports in use, results
    // 3 and 4 the output; other results keep both names.
    const int result = Core::OpenAudioDevices(input, output);
    const bool inputFellBack = result == 2 || result == 4;
    const bool outputFellBack = result == 3 || result == 4;
    const std::string inputInUse = inputFellBack ? Core::AudioInputDeviceInUse() : std::string();
    const std::string outputInUse = outputFellBack ? Core::AudioOutputDeviceInUse() : std::string();
    // A device that refuses the saved rate runs at its own, which is kept so that the next
    // start opens it at once.
    const unsigned running = Core::SampleRate();
    // The running rate is stored only when it is above 0 and the engine reports an output device
    // in use.
    if (running > 0 && !Core::AudioOutputDeviceInUse().empty())
        fSampleRate = static_cast<float>(running);
    // Locked only now, after every engine call, so the lock is never held while the engine runs.
    const std::lock_guard<std::mutex> lock(fStringLock);
    if (!inputInUse.empty())
        fAudioInputDevice = inputInUse;
    if (!outputInUse.empty())
        fAudioOutputDevice = outputInUse;
    return result;
}

void ASystemSettings::TellAudioDeviceChange(int result, const std::string& input, const std::string& output)
{
    std::string note;
    // Texts are joined with newlines: "a" and "b" become "a\nb".
    for (const std::string& text : AudioStartupErrors(result, input, output))
        note += (note.empty() ? "" : "\n") + text;
    if (note.empty())
        return;
    // Chosen on the GUI thread; the note opens on the firmware's.
    AFirmwareServices::RunInOrder([note] { AFirmwareServices::Note(note); });
}

void ASystemSettings::SetSampleRate(float rate)
{
    // The rate is stored even when the engine gets nothing, e.g. 0 or NaN.
    fSampleRate = rate;
    if (const unsigned engineRate = TruncatedRate(rate))
        Core::SetSampleRate(engineRate);
}

void ASystemSettings::PreferSavedSampleRate() const
{
    // A rate that truncates to 0 leaves the engine's preference as it was.
    if (const unsigned rate = TruncatedRate(SampleRate()))
        Core::SetPreferredSampleRate(rate);
}

void ASystemSettings::PrepareEngineStart() const
{
    // The rate first, then the buffer size, then the devices, all read from the stored values.
    PreferSavedSampleRate();
    Core::SetPreferredBufferSize(BufferSize());
    Core::SetStartupAudioDevices(AudioInputDevice(), AudioOutputDevice());
}

void ASystemSettings::SetBufferSize(unsigned long frames)
{
    // No check against sBufferSizes here; the engine gets the size as given.
    fBufferSize = static_cast<uint32_t>(frames);
    Core::SetBufferSize(static_cast<unsigned>(frames));
}

// ---- Storage ----

std::string ASystemSettings::UserDataPath() const
{
    const std::lock_guard<std::mutex> lock(fStringLock);
    return fUserDataPath;
}

bool ASystemSettings::SetUserDataPath(std::string path)
{
    {
        const std::lock_guard<std::mutex> lock(fStringLock);
        // Stored before the move is attempted, so a failed move still leaves the new path stored.
        fUserDataPath = path;
    }
    bool moved = true;
    if (AHardwareFileManager* manager = AHardwareFileManager::Installed())
    {
        // Any exception from the file manager is caught and turned into false, so the method never
        // throws.
        try
        {
            manager->SetUserDataPath(path);
        }
        catch (...)
        {
            moved = false;
        }
    }
    // The modes refresh what they show of the user store either way.
    SendFirmwareEvent(UserDataPathChange, nullptr, kNoModifiers);
    return moved;
}

// ---- Levels ----

void ASystemSettings::SetMasterVolume(float volume)
{
    fMasterVolume = volume;
    // The value goes out as event data; the engine level is not set here.
    SendFirmwareEvent(FirmwareEventType::MasterVolume, new float(volume), kNoModifiers);
}

float ASystemSettings::HeadphoneVolume(unsigned long index) const
{
    // Any index but 0 or 1 reads 0, and the setter below ignores it.
    return index < 2 ? fHeadphoneVolumes[index].load() : 0.0f;
}

void ASystemSettings::SetHeadphoneVolume(unsigned long index, float volume)
{
    if (index < 2)
        fHeadphoneVolumes[index] = volume;
}

// ---- Audio input ----

void ASystemSettings::SetInputGain(float gain)
{
    fInputGain = gain;
    Core::SetInputGain(gain);
}

void ASystemSettings::SetInputConfiguration(unsigned long configuration)
{
    fInputConfiguration = static_cast<uint32_t>(configuration);
    Core::SetInputConfiguration(static_cast<int>(fInputConfiguration.load()));
}

void ASystemSettings::SetInputPan(float pan)
{
    // A NaN pan is ignored and the old pan stays.
    if (std::isnan(pan))
        return;
    // Limited to the pan scale: 100 gives 70 and -90 gives -70.
    fInputPan = std::min(static_cast<float>(kPanHardRight), std::max(static_cast<float>(kPanHardLeft), pan));
    Core::SetInputPan(NormalizedInputPan());
}

float ASystemSettings::NormalizedInputPan() const
{
    // The pan is truncated first: 35.9 gives 35, which gives 0.75.
    return PercentOfRange(static_cast<int>(fInputPan.load()), kPanHardLeft, kPanHardRight - kPanHardLeft);
}

void ASystemSettings::SetInputFreakSend(unsigned long value)
{
    // The engine is told before the value is stored, and the value is not limited to 127.
    Core::SetInputFxSend(2, SendAmount(value));
    fInputFreakSend = static_cast<uint32_t>(value);
}

void ASystemSettings::SetInputDelaySend(unsigned long value)
{
    Core::SetInputFxSend(1, SendAmount(value));
    fInputDelaySend = static_cast<uint32_t>(value);
}

void ASystemSettings::SetInputVerbSend(unsigned long value)
{
    Core::SetInputFxSend(0, SendAmount(value));
    fInputVerbSend = static_cast<uint32_t>(value);
}

// ---- Skin ----

void ASystemSettings::PlazmMode(std::string& pack, std::string& mode) const
{
    // Both are read under one lock, so a concurrent SetPlazmMode cannot leave a pack from one call
    // and a name from another.
    const std::lock_guard<std::mutex> lock(fStringLock);
    pack = fPlazmPack;
    mode = fPlazmModeName;
}

void ASystemSettings::SetPlazmMode(const std::string& pack, const std::string& mode)
{
    const std::lock_guard<std::mutex> lock(fStringLock);
    fPlazmPack = pack;
    fPlazmModeName = mode;
}
