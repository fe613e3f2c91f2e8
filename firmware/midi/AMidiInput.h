#pragma once

#include "firmware/core/events/AInstalled.h"
#include "firmware/core/events/AFirmwareEvent.h"
#include "base/messages/AListener.h"
#include "firmware/midi/APortTimeClient.h"
#include "firmware/midi/ASysExBuffer.h"

#include <portmidi.h>

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

class AMidiInputConsumer;

// The firmware's MIDI receiver: up to four input streams, polled on every port-timer tick while
// one is open. Each poll reads the streams, assembles System Exclusive messages per stream
// (machine control becomes transport events), offers every other message to the raw-event
// consumers, then converts channel messages into firmware events: notes go the realtime path
// and are then queued, the pitch wheel goes the realtime path only, the rest is queued. A poll
// that read anything broadcasts kMsgMidiInputActivity. It also lists the input devices, opens
// and closes streams by name, and keeps the engine tempo in step with kMsgTempo.
//
// Threads: the poll runs on the port-timer thread; opening and closing on the settings'
// thread, kept apart from the poll by the stream lock. Consumers are offered each message
// under the consumer lock, so once RemoveConsumer has returned the consumer is not called.
// Nothing thrown inside the poll leaves it: the text is printed and polling goes on.
class AMidiInput : public AListener, public APortTimeClient, public AInstalled<AMidiInput>
{
public:
    // The payload of the MIDI firmware events (NoteOff ... PitchWheel), made with new and
    // freed with the event. Status 0xFFFF: made by the firmware itself (pads, rolls).
    struct MidiEventData
    {
        uint32_t status = 0xFFFF;
        uint32_t data1 = 0;
        uint32_t data2 = 0;
        uint32_t channel = 0;

        // The status carries a channel.
        bool ChannelValid() const { return status < kStatusHasChannel; }
    };
    static constexpr uint32_t kStatusHasChannel = 240;

    static constexpr int kStreamCount = 4;
    static constexpr int kReadSize = 12;

    // What one read pass took from one stream.
    struct EventBuffer
    {
        int32_t count = 0;
        PmEvent events[kReadSize];
    };

    // Initialises PortMidi, lists the devices, sets the engine tempo to 120 (which builds the
    // engine) and registers for kMsgTempo. Opens nothing.
    AMidiInput();
    ~AMidiInput() override;
    AMidiInput(const AMidiInput&) = delete;
    AMidiInput& operator=(const AMidiInput&) = delete;

    void UpdateDeviceList();
    std::vector<const PmDeviceInfo*> GetDeviceList();

    // The system's default input into a free slot; -1 when there is none.
    int Open();
    // "none": nothing, 1. "default": Open(). Otherwise the first input device of that name
    // into the slot (-1: the slot already holding it, else the first free one); -1 when no
    // input device has the name (with a warning) or it cannot be opened.
    int Open(int slot, const std::string& name);
    int Open(const std::string& name) { return Open(-1, name); }
    // The slot opened, or -1.
    int OpenStream(int slot, PmDeviceID device);
    void Close(int slot);
    void Close();
    bool IsOpen(int slot) const;
    int OpenCount() const;
    // -1 when four streams are open, else the lowest empty slot.
    int FirstEmptyInputStreamIndex() const;
    // 0: every channel; 1-16: that channel only.
    void SetChannel(uint32_t channel, int slot);
    // On every open stream, and on streams opened later.
    void SetChannel(uint32_t channel);

    void StartTimer();
    void StopTimer();

    // Null is ignored. A consumer added twice is offered each message twice.
    void AddConsumer(AMidiInputConsumer* consumer);
    void RemoveConsumer(AMidiInputConsumer* consumer);

    void SetMasterTempo(float bpm);
    void ListenerMessage(const MessageInfo& info) override;
    void PortTimerFired(int time) override;

    // The poll: delivers every event the streams hold.
    void ReadEvents();
    // The next converted event, reading the streams when none is pending; false when nothing.
    bool GetNextEvent(AFirmwareEvent& event);
    // True when any stream returned data.
    bool ReadPmEvents(std::array<EventBuffer, kStreamCount>& buffers);
    // Assembles System Exclusive messages and gathers the other messages; their number.
    int ProcessPmEvents(std::array<EventBuffer, kStreamCount>& buffers);

    static FirmwareEventType MidiStatusToFirmwareEventType(uint32_t status);

private:
    bool ValidSlot(int slot) const { return slot >= 0 && slot < kStreamCount; }
    // Both true when the open count fell to 0 (the caller stops the timer after unlocking).
    bool CloseLocked(int slot);
    void SetChannelLocked(uint32_t channel, int slot);
    void OfferToConsumers(const PmEvent& event);
    // Delivers one converted event.
    void Deliver(const AFirmwareEvent& event);
    // Closes a stream whose read failed, after the lock was released.
    void CloseFailedStream(int slot);

    std::vector<AMidiInputConsumer*> fConsumers; // guarded by fConsumerLock
    std::recursive_mutex fConsumerLock;
    std::vector<const PmDeviceInfo*> fDeviceList; // guarded by fStreamLock
    uint32_t fChannel = 0;                        // guarded by fStreamLock
    int32_t fOpenCount = 0;                       // guarded by fStreamLock
    std::array<PmDeviceID, kStreamCount> fDeviceNumbers;
    std::array<PortMidiStream*, kStreamCount> fStreams{};
    mutable std::recursive_mutex fStreamLock;

    // The poll's own, on the port-timer thread.
    std::array<EventBuffer, kStreamCount> fReadBuffers{};
    std::array<PmEvent, kStreamCount * kReadSize> fMergedEvents{};
    std::deque<AFirmwareEvent> fPendingEvents;
    std::array<ASysExBuffer, kStreamCount> fSysExBuffers;
    int fFailedSlot = -1;
};

// The MIDI setup changed (kind 0): reopens every MIDI port on the settings' devices and
// broadcasts kMsgMidiSetupChanged. Kinds 1-3 only print what happened.
void portMidiNotificationCallback(int kind);
