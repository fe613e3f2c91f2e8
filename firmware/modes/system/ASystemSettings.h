#pragma once

#include <atomic>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

class TiXmlElement;
class TiXmlNode;

// The device and host settings of the firmware, one instance owned by the firmware
// (AFirmware::SystemSettingsSingleton), kept as the "SystemSettings" child of the settings
// document. So far what start-up and shutdown need: the master volume, reading and writing the
// node, pushing the settings to the engine (Apply) with the errors that collects, the constant
// choice tables that the value formatters print, and, on their defaults, the MIDI and clock
// settings that MIDI, clock and transport read (their setters only store so far). Those are
// read on the port-timer and audio threads, so the numbers are atomic.
class ASystemSettings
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

    // The defaults.
    ASystemSettings();
    ASystemSettings(const ASystemSettings& other);
    ASystemSettings& operator=(const ASystemSettings& other);
    ~ASystemSettings();

    // Every setting back to its default; the initialisation errors stay.
    void UseDefaultSettings();
    // The "SystemSettings" node: a missing or empty key reads as its default. Both answer true.
    bool ReadPersistentSettings(TiXmlNode& node);
    bool WritePersistentSettings(TiXmlElement& node);
    // The same for the file manager, which hands over an element; false for none.
    bool ReadPersistentSettings(TiXmlElement* node);
    bool WritePersistentSettings(TiXmlElement* node);

    // Opens the MIDI ports, switches the clock follower and sender, moves the user store to the
    // saved data folder and pushes the settings to the engine, collecting error texts instead
    // of failing.
    void Apply();
    std::vector<std::string> GetInitializationErrors() const { return fInitializationErrors; }

    // Master output gain, linear (1.0 is unity).
    float MasterVolume() const { return fMasterVolume; }
    // Stores the gain and posts the MasterVolume event, whose fallback sets the engine's.
    void SetMasterVolume(float volume);

    // The folder of the writable user store ("DataFolderPath"); ~/Documents/Tandor by default.
    std::string UserDataPath() const;
    // Stores the folder, moves the user store there (the file manager) and posts
    // UserDataPathChange. False when the store cannot be set up there (the program then has
    // no user store until another folder is chosen); never throws.
    bool SetUserDataPath(std::string path);

    // True when the program runs as a plug-in inside a host.
    bool IsPlugInMode() const;

    // Bit depth (16 or 24) of exported files and of recorded samples.
    int ExportBitDepth() const { return fExportBitDepth; }
    int SamplingBitDepth() const { return fSamplingBitDepth; }

    // MIDI clock out: none, MIDI clock, MIDI time code.
    enum ClockOut : uint32_t
    {
        kClockOutNone = 0,
        kClockOutMidiClock = 1,
        kClockOutMtc = 2
    };

    // The LED flashed on each beat: 0 "Play", 1 "Tempo", 2 "Off".
    uint32_t BeatIndicator() const { return fBeatIndicator.load(); }
    void SetBeatIndicator(uint32_t indicator) { fBeatIndicator = indicator; }
    // Whether start, stop, continue, song position and clock go out: clock out is not "No".
    bool SendMidiRealtimeMessages() const { return fClockOut.load() != kClockOutNone; }
    ClockOut MidiClockOut() const { return static_cast<ClockOut>(fClockOut.load()); }
    void SetMidiClockOut(ClockOut mode) { fClockOut = mode; }
    bool ShouldSlaveToExternalTempo() const { return fSlaveToExternalTempo.load(); }
    void SetSlaveToExternalTempo(unsigned long slave) { fSlaveToExternalTempo = slave != 0; }
    // The root note subtracted from incoming notes while transposing is on, else 0.
    uint32_t MidiRootNote() const { return fMidiInputShouldTranspose.load() ? fMidiRootNote.load() : 0; }
    void SetMidiRootNote(uint32_t note) { fMidiRootNote = note; }
    void SetMidiInputShouldTranspose(bool transpose) { fMidiInputShouldTranspose = transpose; }
    // "none", "default" or a device name; set and read on the settings' thread.
    std::string MidiInputDevice() const { return fMidiInputDevice; }
    std::string MidiOutputDevice() const { return fMidiOutputDevice; }
    void SetMidiInputDeviceName(const std::string& name) { fMidiInputDevice = name; }
    void SetMidiOutputDeviceName(const std::string& name) { fMidiOutputDevice = name; }

    // Least forms so far: stored and read back, nothing applied.
    uint32_t DefaultPpq() const { return fDefaultPpq.load(); }
    void SetDefaultPpq(unsigned long ppq) { fDefaultPpq = static_cast<uint32_t>(ppq); }
    uint32_t PitchBendRange() const { return fPitchBendRange.load(); }
    void SetPitchBendRange(unsigned long range) { fPitchBendRange = static_cast<uint32_t>(range); }
    uint32_t PitchBendMode() const { return fPitchBendMode.load(); }
    void SetPitchBendMode(unsigned long mode) { fPitchBendMode = static_cast<uint32_t>(mode); }
    bool MultiTimbral() const { return fMultiTimbral.load(); }
    void SetMultiTimbral(bool on) { fMultiTimbral = on; }
    float InputGain() const { return fInputGain.load(); }
    uint32_t InputConfiguration() const { return fInputConfiguration.load(); }
    uint32_t RecordConfiguration() const { return fRecordConfiguration.load(); }
    void SetRecordConfiguration(unsigned long configuration) { fRecordConfiguration = static_cast<uint32_t>(configuration); }
    uint32_t InputFreakSend() const { return fInputFreakSend.load(); }
    uint32_t InputDelaySend() const { return fInputDelaySend.load(); }
    uint32_t InputVerbSend() const { return fInputVerbSend.load(); }
    void SetExportBitDepth(int bits) { fExportBitDepth = bits; }
    void SetSamplingBitDepth(int bits) { fSamplingBitDepth = bits; }

private:
    std::vector<std::string> fInitializationErrors;
    std::atomic<uint32_t> fDefaultPpq{96};
    std::atomic<uint32_t> fPitchBendRange{12};
    std::atomic<uint32_t> fPitchBendMode{0};
    std::atomic<bool> fMultiTimbral{false};
    std::atomic<float> fInputGain{1.0f};
    std::atomic<uint32_t> fInputConfiguration{0};
    std::atomic<uint32_t> fRecordConfiguration{0};
    std::atomic<uint32_t> fInputFreakSend{100};
    std::atomic<uint32_t> fInputDelaySend{100};
    std::atomic<uint32_t> fInputVerbSend{100};
    float fMasterVolume;
    int fExportBitDepth = 16;
    int fSamplingBitDepth = 16;
    std::atomic<uint32_t> fBeatIndicator{2};
    std::atomic<uint32_t> fClockOut{kClockOutNone};
    std::atomic<bool> fSlaveToExternalTempo{false};
    std::atomic<uint32_t> fMidiRootNote{0};
    std::atomic<bool> fMidiInputShouldTranspose{false};
    std::string fMidiInputDevice = "none";
    std::string fMidiOutputDevice = "none";
    std::string fUserDataPath; // guarded by fUserDataPathLock
    mutable std::mutex fUserDataPathLock;
};
