#pragma once

#include "firmware/core/events/AInstalled.h"
#include <atomic>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

class ASystemPropertyHandler;
class TiXmlElement;
class TiXmlNode;

// The device and host settings of the firmware, one instance owned by the firmware
// (AFirmware::SystemSettingsSingleton), kept as the "SystemSettings" child of the settings
// document: MIDI devices, channel and transposition, pitch bend, audio devices, rate and buffer
// size, the PPQ of new patterns, the user data folder, the beat indicator, output and input
// levels, input sends, bit depths, the panel skin, clock flags, the device MIDI port switches
// and the update versions the user chose to ignore.
//
// Reading the node only stores values, each brought into the range its users accept; Apply
// pushes everything to the engine, MIDI and the file manager once at start-up, and the setters
// with side effects push their own value at once.
//
// Threads. Written on the GUI and firmware threads, read there and on the audio and port-timer
// threads: every number is atomic, and the strings and lists share one lock, never held while
// anything else is called. Getters never block for long and allocate only for strings.
class ASystemSettings : public AInstalled<ASystemSettings>
{
public:
    static constexpr const char* kPersistentSettingsNode = "SystemSettings";

    // PPQ choices for new patterns.
    static constexpr int sPpqs[] = {24, 48, 96, 120, 240, 480, 960};
    static constexpr int sNumPpqs = static_cast<int>(std::size(sPpqs));

    // The master volume read from the document is brought into 0 to the gain at the top of
    // the panel's volume slider; one that is not a number reads as the default.
    static constexpr float kMaxMasterVolume = 4.11f;

    // Audio buffer sizes in frames.
    static constexpr int sBufferSizes[] = {32, 64, 128, 256, 512, 1024, 2048, 4096};
    static constexpr int sNumBufferSizes = static_cast<int>(std::size(sBufferSizes));
    // What a buffer size that is none of the offered ones becomes.
    static constexpr int kRepairedBufferSize = 256;

    // The input pan scale.
    static constexpr int kPanHardLeft = -70;
    static constexpr int kPanCenter = 0;
    static constexpr int kPanHardRight = 70;

    // The hardware unit's own MIDI ports, and which side of one is meant.
    enum DeviceMidiPorts : int32_t
    {
        kDinPort = 0,
        kUsbPortA = 1,
        kUsbPortB = 2,
        kNumDeviceMidiPorts = 3
    };
    enum MidiPortDirection : int32_t
    {
        kOutputSide = 0,
        kInputSide = 1
    };

    // MIDI clock out: none, MIDI clock, MIDI time code.
    enum ClockOut : uint32_t
    {
        kClockOutNone = 0,
        kClockOutMidiClock = 1,
        kClockOutMtc = 2
    };

    // The defaults; reads nothing (the firmware reads the node once the document is loaded).
    ASystemSettings();
    ASystemSettings(const ASystemSettings& other);
    ASystemSettings& operator=(const ASystemSettings& other);
    ~ASystemSettings();

    // Every setting back to its default; the initialisation errors, the ignored versions, the
    // gadget state, the wheel limits, pad sensitivity, footswitch and plug-in format stay.
    void UseDefaultSettings();
    // The "SystemSettings" node: a missing or empty key reads as its default, a value out of
    // its users' range is brought into it (see the reader). Both answer true.
    bool ReadPersistentSettings(TiXmlNode& node);
    bool WritePersistentSettings(TiXmlElement& node);
    // The same for the file manager, which hands over an element; false for none.
    bool ReadPersistentSettings(TiXmlElement* node);
    bool WritePersistentSettings(TiXmlElement* node);
    // Reads the element, then applies. Nothing calls it.
    bool ApplyPersistentSettings(TiXmlElement& node);

    // Opens the audio driver on the saved devices (unless it runs on them already), opens
    // the MIDI ports, sets the channel and clock flags, moves the user store to the saved data
    // folder and pushes the levels, rate and buffer size to the engine, collecting error
    // texts instead of failing.
    void Apply();
    std::vector<std::string> GetInitializationErrors() const;
    // The texts Apply collects for a result of Core::RestartAudioDrivers.
    static std::vector<std::string> AudioStartupErrors(int result, const std::string& input, const std::string& output);
    // The name when the list holds it exactly, otherwise "default".
    static std::string ValidateAudioDevice(std::string name, std::vector<std::string> devices);

    // ---- Update versions the user does not want to hear about ----
    void AddVersionToIgnore(const std::string& version);
    bool ShouldIgnoreVersion(const std::string& version) const;
    std::vector<std::string> IgnoredVersions() const;

    // ---- The system-mode rows ----
    typedef const ASystemPropertyHandler* const* PropertyIterator;
    static PropertyIterator PropertiesBegin();
    static PropertyIterator PropertiesEnd();
    static int PropertiesSize();
    // The first row whose name is exactly `name`, or PropertiesEnd().
    static PropertyIterator PropertyNamed(const std::string& name);
    // Index of the buffer size among sBufferSizes; that of 256 for any other size (the
    // size itself is left alone).
    unsigned long BufferSizeProperty() const;
    void SetBufferSizeProperty(unsigned long index);
    // Index of the default PPQ among sPpqs, sNumPpqs for any other.
    unsigned long DefaultPpqProperty() const;
    void SetDefaultPpqProperty(unsigned long index);

    // The fixed device name of a hardware MIDI port, whatever the side; "none" past the ports.
    static std::string MidiPortName(DeviceMidiPorts port, MidiPortDirection direction);

    // True when the program runs as a plug-in inside a host.
    bool IsPlugInMode() const;
    std::string PlugInFormat() const;
    void SetPlugInFormat(const char* format);

    // ---- MIDI ----
    uint32_t MidiInputChannel() const { return fMidiInputChannel.load(); }
    // 0 every channel, 1-16 one; tells MIDI input.
    void SetMidiInputChannel(unsigned long channel);
    // "none", "default" or a device name.
    std::string MidiInputDevice() const;
    std::string MidiOutputDevice() const;
    // Store the name only.
    void SetMidiInputDeviceName(const std::string& name);
    void SetMidiOutputDeviceName(const std::string& name);
    // Store the name, close the ports and open the named device (a failure is not reported).
    void SetMidiInputDevice(std::string name);
    void SetMidiOutputDevice(std::string name);
    bool MultiTimbral() const { return fMultiTimbral.load(); }
    unsigned long MultiTimbralMode() const { return fMultiTimbral.load() ? 1 : 0; }
    void SetMultiTimbral(bool on) { fMultiTimbral = on; }
    void SetMultiTimbralMode(unsigned long on) { fMultiTimbral = on != 0; }
    bool MidiInputShouldTranspose() const { return fMidiInputShouldTranspose.load(); }
    unsigned long ShouldTranspose() const { return fMidiInputShouldTranspose.load() ? 1 : 0; }
    void SetMidiInputShouldTranspose(bool transpose) { fMidiInputShouldTranspose = transpose; }
    void SetShouldTranspose(unsigned long transpose) { fMidiInputShouldTranspose = transpose != 0; }
    // The root note subtracted from incoming notes while transposing is on, else 0.
    uint32_t MidiRootNote() const { return fMidiInputShouldTranspose.load() ? fMidiRootNote.load() : 0; }
    // The stored root note, whatever the transposition.
    uint32_t StoredMidiRootNote() const { return fMidiRootNote.load(); }
    // Keeps the low seven bits; transposition is on for any root but 0.
    void SetMidiRootNote(uint32_t note);
    uint32_t PitchBendRange() const { return fPitchBendRange.load(); }
    void SetPitchBendRange(unsigned long range) { fPitchBendRange = static_cast<uint32_t>(range); }
    // 0 per track, 1 global.
    uint32_t PitchBendMode() const { return fPitchBendMode.load(); }
    void SetPitchBendMode(unsigned long mode) { fPitchBendMode = static_cast<uint32_t>(mode); }

    // ---- Clock ----
    // Whether start, stop, continue, song position and clock go out: clock out is not "No".
    bool SendMidiRealtimeMessages() const { return fClockOut.load() != kClockOutNone; }
    bool ShouldSendClock() const { return SendMidiRealtimeMessages(); }
    ClockOut MidiClockOut() const { return static_cast<ClockOut>(fClockOut.load()); }
    ClockOut GetClockOut() const { return MidiClockOut(); }
    // Stores the mode and switches the clock master on for MIDI clock only.
    void SetMidiClockOut(ClockOut mode);
    void SetClockOut(unsigned long mode) { SetMidiClockOut(static_cast<ClockOut>(mode)); }
    bool ShouldSlaveToExternalTempo() const { return fSlaveToExternalTempo.load(); }
    // Stores the flag and switches the external-clock follower.
    void SetSlaveToExternalTempo(unsigned long slave);

    // ---- Audio devices, rate and buffer ----
    std::string AudioInputDevice() const;
    std::string AudioOutputDevice() const;
    // Keep the name when the engine lists it (else "default"), then restart the driver when
    // it runs on other devices. A device that cannot be opened says so once on the LCD, and
    // the one that runs in its place is kept.
    void SetAudioInputDevice(std::string name);
    void SetAudioOutputDevice(std::string name);
    float SampleRate() const { return fSampleRate.load(); }
    void SetSampleRate(float rate);
    // Makes the saved rate the one the engine's next audio driver asks its device for.
    void PreferSavedSampleRate() const;
    // Before the engine is built: its first driver opens the saved devices at the saved rate
    // and buffer size, so that Apply finds them open.
    void PrepareEngineStart() const;
    uint32_t BufferSize() const { return fBufferSize.load(); }
    void SetBufferSize(unsigned long frames);

    // ---- Patterns, storage, beat indicator ----
    uint32_t DefaultPpq() const { return fDefaultPpq.load(); }
    void SetDefaultPpq(unsigned long ppq) { fDefaultPpq = static_cast<uint32_t>(ppq); }
    // The folder of the writable user store ("DataFolderPath"); ~/Documents/Tandor by default.
    std::string UserDataPath() const;
    // Stores the folder, moves the user store there (the file manager) and posts
    // UserDataPathChange. False when the store cannot be set up there (the program then has
    // no user store until another folder is chosen); never throws.
    bool SetUserDataPath(std::string path);
    // The LED flashed on each beat: 0 "Play", 1 "Tempo", 2 "Off".
    uint32_t BeatIndicator() const { return fBeatIndicator.load(); }
    void SetBeatIndicator(unsigned long indicator) { fBeatIndicator = static_cast<uint32_t>(indicator); }

    // ---- Levels ----
    // Master output gain, linear (1.0 is unity).
    float MasterVolume() const { return fMasterVolume.load(); }
    // Stores the gain and posts the MasterVolume event, whose fallback sets the engine's.
    void SetMasterVolume(float volume);
    // Headphone 1 (index 0) and 2 (index 1); another index reads 0 and sets nothing.
    float HeadphoneVolume(unsigned long index) const;
    float Headphone1Volume() const { return HeadphoneVolume(0); }
    float Headphone2Volume() const { return HeadphoneVolume(1); }
    void SetHeadphoneVolume(unsigned long index, float volume);
    void SetHeadphone1Volume(float volume) { SetHeadphoneVolume(0, volume); }
    void SetHeadphone2Volume(float volume) { SetHeadphoneVolume(1, volume); }
    // 0 for -10, 1 for +4.
    uint32_t LineOutLevel() const { return fLineOutLevel.load(); }
    void SetLineOutLevel(unsigned long level) { fLineOutLevel = static_cast<uint32_t>(level); }
    uint32_t PhantomPower() const { return fPhantomPower.load(); }
    void SetPhantomPower(unsigned long on) { fPhantomPower = on != 0 ? 1 : 0; }

    // ---- Audio input ----
    float InputGain() const { return fInputGain.load(); }
    void SetInputGain(float gain);
    // 0 Stereo, 1 Mono L, 2 Mono R, 3 Mono L+R.
    uint32_t InputConfiguration() const { return fInputConfiguration.load(); }
    void SetInputConfiguration(unsigned long configuration);
    uint32_t RecordConfiguration() const { return fRecordConfiguration.load(); }
    void SetRecordConfiguration(unsigned long configuration) { fRecordConfiguration = static_cast<uint32_t>(configuration); }
    // -70 (left) to 70 (right); the setter limits to that scale.
    float InputPan() const { return fInputPan.load(); }
    void SetInputPan(float pan);
    // The pan the engine takes: 0 left, 0.5 centre, 1 right (the pan truncated first).
    float NormalizedInputPan() const;
    // 0-127; the engine takes value / 127.
    uint32_t InputFreakSend() const { return fInputFreakSend.load(); }
    uint32_t InputDelaySend() const { return fInputDelaySend.load(); }
    uint32_t InputVerbSend() const { return fInputVerbSend.load(); }
    void SetInputFreakSend(unsigned long value);
    void SetInputDelaySend(unsigned long value);
    void SetInputVerbSend(unsigned long value);

    // ---- Files ----
    // Bit depth (16 or 24) of exported files and of recorded samples.
    int ExportBitDepth() const { return fExportBitDepth.load(); }
    int SamplingBitDepth() const { return fSamplingBitDepth.load(); }
    void SetExportBitDepth(int bits) { fExportBitDepth = bits; }
    void SetSamplingBitDepth(int bits) { fSamplingBitDepth = bits; }
    // The store and name of the panel skin.
    void PlazmMode(std::string& pack, std::string& mode) const;
    void SetPlazmMode(const std::string& pack, const std::string& mode);

    // ---- The hardware unit's controls (stored only) ----
    uint32_t PitchWheelMin() const { return fPitchWheelMin.load(); }
    uint32_t PitchWheelMax() const { return fPitchWheelMax.load(); }
    uint32_t ModWheelMin() const { return fModWheelMin.load(); }
    uint32_t ModWheelMax() const { return fModWheelMax.load(); }
    void SetPitchWheelMin(unsigned long value) { fPitchWheelMin = static_cast<uint32_t>(value); }
    void SetPitchWheelMax(unsigned long value) { fPitchWheelMax = static_cast<uint32_t>(value); }
    void SetModWheelMin(unsigned long value) { fModWheelMin = static_cast<uint32_t>(value); }
    void SetModWheelMax(unsigned long value) { fModWheelMax = static_cast<uint32_t>(value); }
    uint32_t GlobalPadSensitivity() const { return fGlobalPadSensitivity.load(); }
    void SetGlobalPadSensitivity(unsigned long value) { fGlobalPadSensitivity = static_cast<uint32_t>(value); }
    bool FootswitchControlsTransport() const { return fFootswitchControlsTransport.load(); }
    void SetFootswitchControlsTransport(unsigned long on) { fFootswitchControlsTransport = on != 0; }

    // ---- The hardware unit's MIDI ports ----
    uint32_t MidiDinInEnabled() const { return fMidiInEnabled[kDinPort].load() ? 1 : 0; }
    uint32_t MidiUsbPortAInEnabled() const { return fMidiInEnabled[kUsbPortA].load() ? 1 : 0; }
    uint32_t MidiUsbPortBInEnabled() const { return fMidiInEnabled[kUsbPortB].load() ? 1 : 0; }
    // Off closes the input port; on opens it on its fixed name (a port that fails to open
    // stays off).
    void EnableMidiInPort(DeviceMidiPorts port, bool enable);
    void EnableMidiDinIn(unsigned long on);
    void EnableMidiUsbPortAIn(unsigned long on);
    // Starts the USB MIDI gadget first when port B was wholly off.
    void EnableMidiUsbPortBIn(unsigned long on);
    // 0 off, 1 out, 2 thru.
    uint32_t MidiDinOutMode() const { return fMidiOutModes[kDinPort].load(); }
    uint32_t MidiUsbPortAOutMode() const { return fMidiOutModes[kUsbPortA].load(); }
    uint32_t MidiUsbPortBOutMode() const { return fMidiOutModes[kUsbPortB].load(); }
    // Opens the output port for any mode but off, sets its mode and stores it.
    void SetMidiOutputStreamMode(DeviceMidiPorts port, uint32_t mode);
    void SetMidiDinOutMode(unsigned long mode);
    void SetMidiUsbPortAOutMode(unsigned long mode);
    void SetMidiUsbPortBOutMode(unsigned long mode);
    // The gadget and file-share scripts (ADeviceScriptRunner), keeping port B consistent.
    void StartMidiGadget(bool rescan);
    void StopMidiGadget();
    void StartFileShare();
    void StopFileShare();
    bool MidiGadgetRunning() const { return fMidiGadgetRunning.load(); }

private:
    void CopyFrom(const ASystemSettings& other);
    void ReadMidi(const TiXmlNode& node);
    void ReadAudio(const TiXmlNode& node);
    void ReadLevels(const TiXmlNode& node);
    void ReadIgnoredVersions(const TiXmlNode& node);
    void ApplyUserDataPath();
    // The driver on the chosen devices; a side that fell back keeps the device it runs on
    // (or "none"), so the next start opens that one without a word. The driver's result.
    int OpenAudioDevices();
    // One note on the LCD with the texts of a device change's result; nothing for 0.
    static void TellAudioDeviceChange(int result, const std::string& input, const std::string& output);
    bool UsbPortBIdle() const;
    void TellMidiSetupChanged();

    mutable std::mutex fStringLock; // the strings and the lists below
    std::vector<std::string> fInitializationErrors;
    std::atomic<uint32_t> fMidiInputChannel{0};
    std::string fMidiInputDevice = "none";
    std::atomic<bool> fMultiTimbral{false};
    std::atomic<bool> fMidiInputShouldTranspose{false};
    std::atomic<uint32_t> fMidiRootNote{0};
    std::string fMidiOutputDevice = "none";
    std::atomic<uint32_t> fPitchBendRange{12};
    std::atomic<uint32_t> fPitchBendMode{0};
    std::atomic<float> fSampleRate{44100.0f};
    std::atomic<uint32_t> fBufferSize{1024};
    std::string fAudioInputDevice = "default";
    std::string fAudioOutputDevice = "default";
    std::atomic<uint32_t> fDefaultPpq{96};
    std::string fUserDataPath;
    std::atomic<uint32_t> fBeatIndicator{2};
    std::atomic<float> fMasterVolume{1.0f};
    std::atomic<float> fHeadphoneVolumes[2] = {{0.316228f}, {0.316228f}};
    std::atomic<float> fInputGain{1.0f};
    std::atomic<uint32_t> fInputConfiguration{0};
    std::atomic<uint32_t> fRecordConfiguration{0};
    std::atomic<float> fInputPan{0.5f};
    std::atomic<uint32_t> fInputFreakSend{100};
    std::atomic<uint32_t> fInputDelaySend{100};
    std::atomic<uint32_t> fInputVerbSend{100};
    std::atomic<int> fExportBitDepth{16};
    std::atomic<int> fSamplingBitDepth{16};
    std::atomic<uint32_t> fLineOutLevel{0};
    std::atomic<uint32_t> fPhantomPower{0};
    std::string fPlazmPack = "Factory";
    std::string fPlazmModeName = "Black";
    std::vector<std::string> fIgnoredVersions;
    std::atomic<bool> fMidiGadgetRunning{false};
    std::atomic<bool> fMidiGadgetWasRunning{false};
    std::atomic<bool> fSavedMidiUsbPortBInEnabled{false};
    std::atomic<uint32_t> fSavedMidiUsbPortBOutMode{0};
    std::atomic<uint32_t> fPitchWheelMin{0};
    std::atomic<uint32_t> fPitchWheelMax{0};
    std::atomic<uint32_t> fModWheelMin{0};
    std::atomic<uint32_t> fModWheelMax{0};
    std::atomic<uint32_t> fGlobalPadSensitivity{0};
    std::atomic<bool> fFootswitchControlsTransport{false};
    std::atomic<bool> fMidiInEnabled[kNumDeviceMidiPorts] = {{true}, {false}, {false}};
    std::atomic<uint32_t> fMidiOutModes[kNumDeviceMidiPorts] = {{1}, {0}, {0}};
    std::atomic<bool> fSlaveToExternalTempo{false};
    std::atomic<uint32_t> fClockOut{kClockOutNone};
    std::string fPlugInFormat;
};
