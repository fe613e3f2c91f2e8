#pragma once

#include "firmware/core/events/AInstalled.h"
#include "firmware/midi/APortTimeClient.h"

#include <portmidi.h>

#include <array>
#include <atomic>
#include <bitset>
#include <climits>
#include <cstdint>
#include <mutex>
#include <vector>

// The firmware's MIDI sender: up to four output streams, each off, out (gets the output's
// messages) or thru (left alone). It writes short messages to the streams in mode out,
// remembers which notes it turned on per stream so a flush can end them, and keeps a
// time-ordered queue of notes filled ahead of time and sent in slices with a look-ahead.
//
// Threads. The firmware, clock-master and port-timer threads send, open, close and flush
// under one lock around the streams. The pattern's queueing adds to the queue and asks for it
// to be rendered on the audio thread, which neither waits nor writes to a device: queued
// messages go, each with its time, through a fixed ring that only one thread at a time fills,
// and QueueRender only publishes how far ahead to send. While a stream is open the firmware's
// port timer calls SendDue every millisecond on its own thread: it moves the ring into the
// queue and writes what falls due. Nothing here allocates after construction except the
// device list.
class AMidiOutput : public AInstalled<AMidiOutput>
{
public:
    enum StreamMode : int32_t
    {
        kStreamModeOff = 0,
        kStreamModeOut = 1,
        kStreamModeThru = 2
    };

    struct ASimpleEvent
    {
        ASimpleEvent() = default;
        ASimpleEvent(uint32_t status_, uint32_t data1_, uint32_t data2_, int32_t timestamp_)
            : status(status_), data1(data1_), data2(data2_), timestamp(timestamp_)
        {
        }
        bool operator<(const ASimpleEvent& other) const { return timestamp < other.timestamp; }

        uint32_t status = 0;
        uint32_t data1 = 0;
        uint32_t data2 = 0;
        int32_t timestamp = 0; // PortTime ms
    };

    // True for an event due before the limit.
    struct APlayableEventTest
    {
        explicit APlayableEventTest(int32_t limit) : fLimit(limit) {}
        bool operator()(const ASimpleEvent& event) const { return event.timestamp < fLimit; }
        int32_t fLimit;
    };

    static constexpr int kStreamCount = 4;
    // Notes the queue holds at most; a note added to a full queue is dropped.
    static constexpr int kQueueCapacity = 4096;

    AMidiOutput();
    ~AMidiOutput();
    AMidiOutput(const AMidiOutput&) = delete;
    AMidiOutput& operator=(const AMidiOutput&) = delete;

    void UpdateDeviceList();
    std::vector<const PmDeviceInfo*> GetDeviceList();

    // The system's default output, into the first free slot.
    int Open();
    // "none": nothing, 1. "default": Open(). Otherwise the first output device of that name
    // into the slot (-1: the first free one); -1 when there is no such device (with a
    // warning) or it cannot be opened.
    int Open(int slot, const std::string& name);
    int Open(const std::string& name) { return Open(-1, name); }
    // The slot opened, or -1 (also for no device or no free slot).
    int OpenStream(int slot, PmDeviceID device);
    // Flushes the slot's notes, then closes it.
    void Close(int slot);
    void Close();
    bool IsOpen(int slot) const;
    StreamMode Mode(int slot) const;
    // Any mode but off needs an open slot (false otherwise). Off closes the slot.
    bool SetMode(int slot, StreamMode mode);

    // Writes to the slot when it is open in mode out; true when written.
    bool SendSimpleEvent(int slot, uint32_t status, uint32_t data1, uint32_t data2, int32_t timestamp);
    // To every slot (those in mode out write).
    void SendSimpleEvent(uint32_t status, uint32_t data1, uint32_t data2, int32_t timestamp);
    void SendNoteOnEvent(uint32_t note, uint32_t velocity, uint32_t channel, int32_t timestamp);
    void SendNoteOffEvent(uint32_t note, uint32_t channel, int32_t timestamp);
    // All notes off (controller 123) on the channel, or on all sixteen for channel 0.
    void SendAllNotesOff(uint32_t channel);

    void QueueAddNoteOnEvent(uint32_t note, uint32_t velocity, uint32_t channel, int32_t timestamp);
    void QueueAddNoteOffEvent(uint32_t note, uint32_t velocity, uint32_t channel, int32_t timestamp);
    // Any short message (a controller, the pitch wheel), queued like the notes.
    void QueueAddSimpleEvent(uint32_t status, uint32_t data1, uint32_t data2, int32_t timestamp);
    // Asks for every queued message due before now + lookAhead ms to be sent, in time order,
    // and dropped from the queue: the next SendDue does it. Never waits nor writes.
    void QueueRender(int32_t lookAhead);
    // Sends and drops the queued messages due before the furthest limit asked for so far (the
    // port timer's thread; not the audio thread).
    void SendDue();
    // Empties the queue, then all notes off on every channel.
    void QueueClear();
    // Note-off for every note still sounding through the slot.
    void Flush(int slot);
    void Flush();

    // Notes dropped because the queue was full.
    int32_t DroppedQueueEvents() const { return fDroppedQueueEvents.load(); }

private:
    // (note, channel) pairs, note-major: the order a flush walks them.
    using NoteSet = std::bitset<256 * 16>;

    bool ValidSlot(int slot) const { return slot >= 0 && slot < kStreamCount; }
    void CloseLocked(int slot);
    bool SendLocked(int slot, uint32_t status, uint32_t data1, uint32_t data2, int32_t timestamp);
    void SendAllLocked(uint32_t status, uint32_t data1, uint32_t data2, int32_t timestamp);
    void FlushLocked(int slot);
    void QueueAdd(const ASimpleEvent& event);
    // Moves what the ring holds into the queue.
    void DrainRingLocked();
    // The port timer calls SendDue while a stream is open (not under fLock).
    void UpdateSender();

    // Hands the port timer's ticks to SendDue.
    class ASender : public APortTimeClient
    {
    public:
        explicit ASender(AMidiOutput& output) : fOutput(output) {}
        ~ASender() override;
        void PortTimerFired(int) override { fOutput.SendDue(); }

    private:
        AMidiOutput& fOutput;
    };

    static constexpr int32_t kNoRender = INT32_MIN;

    mutable std::mutex fLock;
    std::vector<const PmDeviceInfo*> fDeviceList; // guarded by fLock
    std::array<PortMidiStream*, kStreamCount> fStreams{};
    std::array<StreamMode, kStreamCount> fModes{};
    std::array<NoteSet, kStreamCount> fSoundingNotes;
    std::vector<ASimpleEvent> fQueue; // guarded by fLock; room for kQueueCapacity

    // Filled by the queueing thread, emptied under fLock.
    std::array<ASimpleEvent, kQueueCapacity> fRing;
    std::atomic<uint32_t> fRingHead{0}; // next to write
    std::atomic<uint32_t> fRingTail{0}; // next to read
    std::atomic<int32_t> fDroppedQueueEvents{0};
    // The furthest time QueueRender asked to send up to, or kNoRender.
    std::atomic<int32_t> fRenderLimit{kNoRender};
    // Last: it leaves the timer before anything it reaches is destroyed.
    ASender fSender{*this};
};
