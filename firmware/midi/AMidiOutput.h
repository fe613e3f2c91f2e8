#pragma once

#include "firmware/core/events/AInstalled.h"
#include "firmware/core/events/APortTimeClient.h"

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
//
// The queue. Messages of one time leave in the order they were queued. Nothing is queued
// while no stream is open in mode out. A message goes to the streams at most kWriteAheadMs
// before its time, so that a stop can still take back what has not sounded; a note-on more
// than kLateMs late is dropped with its note-off (never sent late in a burst), while a
// note-off of a sounding note always goes. A note's on and off enter the queue together or
// not at all.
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
    // Messages the queue holds at most (the ring's and the queue's together); a message, or a
    // note's pair, that finds no room is dropped.
    static constexpr int kQueueCapacity = 4096;
    // How long before its time a queued message is written to a stream.
    static constexpr int32_t kWriteAheadMs = 10;
    // How late a queued message may still go out.
    static constexpr int32_t kLateMs = 10;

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
    // A note's on and off (velocity 64) together: both are queued or neither.
    void QueueAddNote(uint32_t note, uint32_t velocity, uint32_t channel, int32_t onTime, int32_t offTime);
    // Any short message (a controller, the pitch wheel), queued like the notes.
    void QueueAddSimpleEvent(uint32_t status, uint32_t data1, uint32_t data2, int32_t timestamp);
    // Asks for every queued message due before now + lookAhead ms to be sent, in time order,
    // and dropped from the queue: the next SendDue does it. Never waits nor writes.
    void QueueRender(int32_t lookAhead);
    // Sends and drops the queued messages due before the furthest limit asked for so far (the
    // port timer's thread; not the audio thread).
    void SendDue();
    // Empties the queue; the queued note-offs of notes that sound go out now. What playback
    // left sounding ends, nothing more (a stop).
    void QueueCancel();
    // QueueCancel, then all notes off on every channel.
    void QueueClear();
    // Whether a stream is open in mode out (what the queue is for).
    bool Sending() const { return fSending.load(); }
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
    // The earliest a note-off may be stamped on the slot: not before a note-on written there.
    int32_t EndTimeLocked(int slot, int32_t now) const;
    // Queues the events (one, or a note's two) together, or none when there is no room.
    void QueueAdd(const ASimpleEvent* events, uint32_t count);
    // Moves what the ring holds into the queue, each after those of its time.
    void DrainRingLocked();
    // Drops the queue's front up to `end`, keeping the size word current.
    void EraseFrontLocked(size_t end);
    // After a stream or mode changed: whether any stream is in mode out; without one the
    // queue is emptied.
    void UpdateSendingLocked();
    // Sends the note-offs queued for notes that sound now, stamped no earlier than their
    // note-ons, and drops the rest of the queue.
    void CancelLocked();
    // Whether the note-off's note sounds on a stream in mode out.
    bool SoundingLocked(const ASimpleEvent& noteOff) const;
    // The port timer calls SendDue while a stream is open (not under fLock).
    void UpdateSender();

    // Hands the port timer's ticks to SendDue.
    class ASender : public APortTimeClient
    {
    public:
        explicit ASender(AMidiOutput& output) : fOutput(output) {}
        ~ASender() override;
        void PortTimerFired(int) override { fOutput.SendDue(); }
        // Nothing queued: a queued message wakes the timer.
        bool PortTimerIdle() const override { return fOutput.NothingQueued(); }

    private:
        AMidiOutput& fOutput;
    };

    static constexpr int32_t kNoRender = INT32_MIN;

    // Neither the ring nor the queue holds a message. Reads atomics only.
    bool NothingQueued() const;

    mutable std::mutex fLock;
    std::vector<const PmDeviceInfo*> fDeviceList; // guarded by fLock
    std::array<PortMidiStream*, kStreamCount> fStreams{};
    std::array<StreamMode, kStreamCount> fModes{};
    std::array<NoteSet, kStreamCount> fSoundingNotes;
    // The latest time a note-on was written with, per stream.
    std::array<int32_t, kStreamCount> fLastNoteOn{};
    std::array<bool, kStreamCount> fNoteOnWritten{};
    std::vector<ASimpleEvent> fQueue; // guarded by fLock; room for kQueueCapacity; in time order
    std::atomic<bool> fQueueEmpty{true}; // fQueue.empty(), as of the last change under fLock
    std::atomic<uint32_t> fQueueSize{0}; // fQueue.size(), stored before the ring's tail moves
    std::atomic<bool> fSending{false};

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
