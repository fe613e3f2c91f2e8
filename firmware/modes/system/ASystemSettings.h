#pragma once

#include <atomic>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <string>

// The system settings. So far the constant choice tables that the value formatters print and
// the MIDI and clock settings that MIDI, clock and transport read, on their defaults; reading,
// writing and applying the settings come with system mode (the setters here only store).
// The numbers are read from the port-timer and audio threads, so they are atomic.
class ASystemSettings
{
public:
    // PPQ choices for new patterns.
    static constexpr int sPpqs[] = {24, 48, 96, 120, 240, 480, 960};
    static constexpr int sNumPpqs = static_cast<int>(std::size(sPpqs));

    // Audio buffer sizes in frames.
    static constexpr int sBufferSizes[] = {32, 64, 128, 256, 512, 1024, 2048, 4096};
    static constexpr int sNumBufferSizes = static_cast<int>(std::size(sBufferSizes));

    // MIDI clock out: none, MIDI clock, MIDI time code.
    enum ClockOut : uint32_t
    {
        kClockOutNone = 0,
        kClockOutMidiClock = 1,
        kClockOutMtc = 2
    };

    ASystemSettings() = default;
    ASystemSettings(const ASystemSettings&) = delete;
    ASystemSettings& operator=(const ASystemSettings&) = delete;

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

    // "none", "default" or a device name.
    std::string MidiInputDevice() const;
    std::string MidiOutputDevice() const;
    void SetMidiInputDeviceName(const std::string& name);
    void SetMidiOutputDeviceName(const std::string& name);

private:
    std::atomic<uint32_t> fBeatIndicator{2};
    std::atomic<uint32_t> fClockOut{kClockOutNone};
    std::atomic<bool> fSlaveToExternalTempo{false};
    std::atomic<uint32_t> fMidiRootNote{0};
    std::atomic<bool> fMidiInputShouldTranspose{false};
    mutable std::mutex fNameMutex;
    std::string fMidiInputDevice = "none";  // guarded by fNameMutex
    std::string fMidiOutputDevice = "none"; // guarded by fNameMutex
};
