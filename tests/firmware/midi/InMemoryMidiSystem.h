#pragma once

#include "firmware/midi/AMidiSystem.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// An in-memory MIDI system for tests: devices of the test's choosing, input streams fed with
// time-stamped messages (filtered by the stream's filter and channel mask as PortMidi does),
// and output streams that record every message with its time stamp. Its clock is set by hand,
// or follows the steady clock when made with `realTime`. Installs itself while it lives.
class InMemoryMidiSystem : public AMidiSystem
{
public:
    struct Sent
    {
        int device;
        PmTimestamp timestamp;
        uint32_t message;
    };

    explicit InMemoryMidiSystem(bool realTime = false);
    ~InMemoryMidiSystem() override;

    // Adds a device; returns its number.
    int AddDevice(const std::string& name, bool input, bool output);
    void SetDefaults(PmDeviceID input, PmDeviceID output);

    // Queues a message on the input device's stream (kept until the stream reads it).
    void Feed(int device, uint32_t message, PmTimestamp timestamp = 0);
    // A short message of up to three bytes.
    static uint32_t Message(uint32_t status, uint32_t data1 = 0, uint32_t data2 = 0);
    // Queues the bytes of a System Exclusive message, four to a word.
    void FeedSysEx(int device, const std::vector<uint8_t>& bytes, PmTimestamp timestamp = 0);
    // The next read of the device's stream answers this error.
    void FailNextRead(int device, PmError error);
    // Makes writes fail.
    void FailWrites(bool fail);

    std::vector<Sent> SentMessages() const;
    // The messages one output device received, without time stamps.
    std::vector<uint32_t> SentTo(int device) const;
    void ClearSent();

    void SetTime(PmTimestamp time);
    bool IsOpen(int device) const;
    int FilterOf(int device) const;
    int ChannelMaskOf(int device) const;
    int Initializations() const;
    int Terminations() const;

    PmError Initialize() override;
    PmError Terminate() override;
    int CountDevices() override;
    const PmDeviceInfo* GetDeviceInfo(PmDeviceID device) override;
    PmDeviceID GetDefaultInputDeviceID() override;
    PmDeviceID GetDefaultOutputDeviceID() override;
    PmError OpenInput(PortMidiStream** stream, PmDeviceID device, int32_t bufferSize) override;
    PmError OpenOutput(PortMidiStream** stream, PmDeviceID device, int32_t bufferSize, int32_t latency) override;
    PmError Close(PortMidiStream* stream) override;
    int Read(PortMidiStream* stream, PmEvent* buffer, int32_t length) override;
    PmError WriteShort(PortMidiStream* stream, PmTimestamp when, PmMessage message) override;
    PmError SetFilter(PortMidiStream* stream, int32_t filters) override;
    PmError SetChannelMask(PortMidiStream* stream, int mask) override;
    const char* GetErrorText(PmError error) override;
    PmTimestamp Time() override;

private:
    struct Device
    {
        std::string name;
        PmDeviceInfo info{};
        bool open = false;
        int filter = 0;
        int mask = 0xFFFF;
        PmError failNextRead = pmNoError;
        std::deque<PmEvent> pending;
    };
    Device* DeviceOf(PortMidiStream* stream);
    bool Passes(const Device& device, uint32_t message) const;

    mutable std::mutex fMutex;
    std::vector<std::unique_ptr<Device>> fDevices;
    std::vector<Sent> fSent;
    PmDeviceID fDefaultInput = pmNoDevice;
    PmDeviceID fDefaultOutput = pmNoDevice;
    bool fFailWrites = false;
    bool fRealTime;
    std::atomic<PmTimestamp> fTime{0};
    std::chrono::steady_clock::time_point fStart;
    int fInitializations = 0;
    int fTerminations = 0;
    AMidiSystem* fPrevious;
};
