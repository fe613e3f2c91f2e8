/*
 * Sends MIDI to up to four PortMidi output streams, either at once or through a timed queue.
 * Direct sends write to every open stream in out mode and record, per stream, which notes are
 * sounding and the latest note-on stamp, so closing, flushing and cancelling can end those notes
 * in order. QueueAdd puts messages into a ring without the lock; DrainRingLocked moves them into a
 * timestamp-sorted queue under fLock, and SendDue writes them up to the limit that QueueRender
 * last raised. Methods named Locked expect fLock held, and UpdateSender runs only after it is
 * released, since it takes the lock itself.
 */
#include "firmware/midi/AMidiOutput.h"

#include "firmware/midi/AMidiDevices.h"
#include "firmware/midi/AMidiSystem.h"
#include "firmware/core/events/APortTimer.h"

#include <algorithm>
#include <cstddef>
#include <iostream>

namespace
{
    // Each output stream is opened with room for this many messages and this latency; PortMidi
    // honours timestamps only with a nonzero latency.
    constexpr int32_t kBufferSize = 3072;
    constexpr int32_t kLatency = 1;

    // Packs a short message with the status in the low byte: status 0x90, data1 60 and data2 100
    // give 0x643C90.
    PmMessage MessageOf(uint32_t status, uint32_t data1, uint32_t data2)
    {
        return static_cast<PmMessage>(((data2 << 16) & 0xFF0000u) | ((data1 << 8) & 0xFF00u) | (status & 0xFFu));
    }

    // One bit per note and channel, note * 16 + channel. Callers may pass a whole status byte,
    // whose low nibble is the channel; for example, note 60 with 0x92 gives 962.
    size_t NoteIndex(uint32_t note, uint32_t channel)
    {
        return (note & 0xFFu) * 16 + (channel & 0x0Fu);
    }
}

AMidiOutput::AMidiOutput()
{
    fModes.fill(kStreamModeOff);
    // Drain never lets the queue grow past kQueueCapacity, so with this reserve its insertions do
    // not reallocate.
    fQueue.reserve(kQueueCapacity);
}

AMidiOutput::~AMidiOutput()
{
    Close();
}

void AMidiOutput::UpdateDeviceList()
{
    // Built before the lock is taken; only the swap is locked.
    std::vector<const PmDeviceInfo*> devices = AMidiDevices::List(AMidiDevices::kOutputs);
    const std::lock_guard<std::mutex> lock(fLock);
    fDeviceList = devices;
}

std::vector<const PmDeviceInfo*> AMidiOutput::GetDeviceList()
{
    UpdateDeviceList();
    const std::lock_guard<std::mutex> lock(fLock);
    return fDeviceList;
}

int AMidiOutput::Open()
{
    return OpenStream(-1, AMidiSystem::Get().GetDefaultOutputDeviceID());
}

int AMidiOutput::Open(int slot, const std::string& name)
{
    // The keywords, the lookup and the warning are shared with the other MIDI direction; both
    // callbacks end in OpenStream.
    return AMidiDevices::OpenNamed(
        AMidiDevices::kOutputs, name, "midi output device", [this] { return Open(); },
        [this, slot](PmDeviceID device) { return OpenStream(slot, device); });
}

int AMidiOutput::OpenStream(int slot, PmDeviceID device)
{
    {
        const std::lock_guard<std::mutex> lock(fLock);
        // Slot -1 takes the lowest empty slot; with none free, ValidSlot fails and nothing
        // changes.
        if (slot == -1)
        {
            for (int i = 0; i < kStreamCount && slot == -1; ++i)
            {
                if (fStreams[i] == nullptr)
                    slot = i;
            }
        }
        if (device == pmNoDevice || !ValidSlot(slot))
            return -1;
        // The target slot's stream is closed, ending its notes, before the new one replaces it. If
        // opening fails, the slot stays empty and -1 is returned.
        CloseLocked(slot);
        PortMidiStream* stream = nullptr;
        if (AMidiSystem::Get().OpenOutput(&stream, device, kBufferSize, kLatency) != pmNoError || stream == nullptr)
            slot = -1;
        else
        {
            fStreams[slot] = stream;
            // A new stream starts in out mode, so it takes direct and queued messages at once.
            fModes[slot] = kStreamModeOut;
        }
        // Recomputes fSending under the lock. UpdateSender follows after unlocking, because it
        // takes fLock itself and the mutex is not recursive.
        UpdateSendingLocked();
    }
    UpdateSender();
    return slot;
}

void AMidiOutput::Close(int slot)
{
    {
        const std::lock_guard<std::mutex> lock(fLock);
        CloseLocked(slot);
        UpdateSendingLocked();
    }
    UpdateSender();
}

void AMidiOutput::CloseLocked(int slot)
{
    if (!ValidSlot(slot) || fStreams[slot] == nullptr)
        return;
    // Sounding notes are ended while the stream can still take them.
    FlushLocked(slot);
    AMidiSystem::Get().Close(fStreams[slot]);
    fStreams[slot] = nullptr;
    fModes[slot] = kStreamModeOff;
}

void AMidiOutput::Close()
{
    {
        const std::lock_guard<std::mutex> lock(fLock);
        for (int slot = 0; slot < kStreamCount; ++slot)
            CloseLocked(slot);
        UpdateSendingLocked();
    }
    UpdateSender();
}

void AMidiOutput::UpdateSender()
{
    // Without a firmware timer the sender is never scheduled.
    APortTimer* timer = APortTimer::FirmwareTimer();
    if (timer == nullptr)
        return;
    bool open = false;
    {
        const std::lock_guard<std::mutex> lock(fLock);
        for (PortMidiStream* stream : fStreams)
            open = open || stream != nullptr;
    }
    // The sender stays on the timer while any stream is open, whatever its mode, and comes off
    // when none is.
    if (!open)
    {
        timer->RemoveTimerClient(&fSender);
        return;
    }
    // Keeps the sender from being added twice.
    if (timer->HasTimerClient(&fSender))
        return;
    try
    {
        timer->AddTimerClient(&fSender, 1);
    }
    catch (const std::exception&)
    {
        // Without the timer the queue is not sent; direct sends still are.
    }
}

AMidiOutput::ASender::~ASender()
{
    // Off the timer before it is gone, so the timer keeps no pointer to it.
    if (APortTimer* timer = APortTimer::FirmwareTimer())
        timer->RemoveTimerClient(this);
}

bool AMidiOutput::IsOpen(int slot) const
{
    const std::lock_guard<std::mutex> lock(fLock);
    return ValidSlot(slot) && fStreams[slot] != nullptr;
}

AMidiOutput::StreamMode AMidiOutput::Mode(int slot) const
{
    const std::lock_guard<std::mutex> lock(fLock);
    return ValidSlot(slot) ? fModes[slot] : kStreamModeOff;
}

bool AMidiOutput::SetMode(int slot, StreamMode mode)
{
    {
        const std::lock_guard<std::mutex> lock(fLock);
        if (!ValidSlot(slot))
            return false;
        // Only an open stream can be given a mode other than off.
        if (mode != kStreamModeOff && fStreams[slot] == nullptr)
            return false;
        if (mode != kStreamModeOff)
        {
            // The set of open streams does not change, so the sender is left as it is.
            fModes[slot] = mode;
            UpdateSendingLocked();
            return true;
        }
        // Switching to off closes the stream, ending its notes, and may take the sender off the
        // timer.
        CloseLocked(slot);
        fModes[slot] = mode;
        UpdateSendingLocked();
    }
    UpdateSender();
    return true;
}

bool AMidiOutput::SendSimpleEvent(int slot, uint32_t status, uint32_t data1, uint32_t data2, int32_t timestamp)
{
    const std::lock_guard<std::mutex> lock(fLock);
    return SendLocked(slot, status, data1, data2, timestamp);
}

bool AMidiOutput::SendLocked(int slot, uint32_t status, uint32_t data1, uint32_t data2, int32_t timestamp)
{
    // A stream takes messages only in out mode, and a failed write leaves the note records
    // untouched.
    if (!ValidSlot(slot) || fStreams[slot] == nullptr || fModes[slot] != kStreamModeOut)
        return false;
    if (AMidiSystem::Get().WriteShort(fStreams[slot], timestamp, MessageOf(status, data1, data2)) != pmNoError)
        return false;
    const uint32_t kind = status & 0xF0u;
    if (kind == 0x90u)
    {
        fSoundingNotes[slot].set(NoteIndex(data1, status));
        // Stamps may arrive out of order, so the latest note-on stamp is kept with max.
        fLastNoteOn[slot] = fNoteOnWritten[slot] ? std::max(fLastNoteOn[slot], timestamp) : timestamp;
        fNoteOnWritten[slot] = true;
    }
    else if (kind == 0x80u)
        fSoundingNotes[slot].reset(NoteIndex(data1, status));
    return true;
}

int32_t AMidiOutput::EndTimeLocked(int slot, int32_t now) const
{
    // A stream takes its messages in time order: an end stamped before a note-on written
    // for later would come first and leave the note hanging.
    return fNoteOnWritten[slot] ? std::max(now, fLastNoteOn[slot]) : now;
}

void AMidiOutput::SendSimpleEvent(uint32_t status, uint32_t data1, uint32_t data2, int32_t timestamp)
{
    const std::lock_guard<std::mutex> lock(fLock);
    SendAllLocked(status, data1, data2, timestamp);
}

void AMidiOutput::SendAllLocked(uint32_t status, uint32_t data1, uint32_t data2, int32_t timestamp)
{
    for (int slot = 0; slot < kStreamCount; ++slot)
        SendLocked(slot, status, data1, data2, timestamp);
}

void AMidiOutput::SendNoteOnEvent(uint32_t note, uint32_t velocity, uint32_t channel, int32_t timestamp)
{
    SendSimpleEvent(0x90u | channel, note, velocity, timestamp);
}

void AMidiOutput::SendNoteOffEvent(uint32_t note, uint32_t channel, int32_t timestamp)
{
    SendSimpleEvent(0x80u | channel, note, 0, timestamp);
}

void AMidiOutput::SendAllNotesOff(uint32_t channel)
{
    const std::lock_guard<std::mutex> lock(fLock);
    const int32_t now = AMidiSystem::Get().Time();
    for (int slot = 0; slot < kStreamCount; ++slot)
    {
        // Stamped so that the message cannot overtake a note-on already written for later; for
        // example, now 1000 and a note-on at 1020 give a stamp of 1020.
        const int32_t time = EndTimeLocked(slot, now);
        // Channel 0 sends controller 123 on all sixteen channel nibbles; any other value sends it
        // only on 0xB0 | channel.
        if (channel != 0)
            SendLocked(slot, 0xB0u | channel, 123, 0, time);
        else
            for (uint32_t each = 0; each < 16; ++each)
                SendLocked(slot, 0xB0u | each, 123, 0, time);
    }
}

void AMidiOutput::QueueAdd(const ASimpleEvent* events, uint32_t count)
{
    // Nothing waits for a stream that is not there: it would only burst out when one opens.
    if (!fSending.load(std::memory_order_acquire))
        return;
    const uint32_t head = fRingHead.load(std::memory_order_relaxed);
    // The tail first: the queue's size was stored before the tail moved, so the two together
    // never count less than the ring and the queue hold.
    const uint32_t tail = fRingTail.load(std::memory_order_acquire);
    const uint32_t queued = fQueueSize.load(std::memory_order_acquire);
    // Unsigned arithmetic keeps head - tail right across wrap-around. A batch that does not fit is
    // dropped whole and counted, so a note's on and off are queued together or not at all. For
    // example, 6 in the ring, 5 queued and 2 new make 13, checked against the capacity.
    if (head - tail + queued + count > static_cast<uint32_t>(kQueueCapacity))
    {
        fDroppedQueueEvents += static_cast<int32_t>(count);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        fRing[(head + i) % kQueueCapacity] = events[i];
    fRingHead.store(head + count, std::memory_order_release);
    APortTimer::Wake();
}

bool AMidiOutput::NothingQueued() const
{
    // Both the ring and the sorted queue must be empty.
    return fQueueEmpty.load() && fRingHead.load() == fRingTail.load();
}

void AMidiOutput::DrainRingLocked()
{
    // The head is loaded with acquire, so the entries written before it was published are visible.
    const uint32_t head = fRingHead.load(std::memory_order_acquire);
    uint32_t tail = fRingTail.load(std::memory_order_relaxed);
    for (; tail != head; ++tail)
    {
        const ASimpleEvent& event = fRing[tail % kQueueCapacity];
        // Entries that do not fit the queue are dropped and counted, but still consumed from the
        // ring.
        if (fQueue.size() >= static_cast<size_t>(kQueueCapacity))
        {
            ++fDroppedQueueEvents;
            continue;
        }
        // After every message of its time: equal times leave in the order they came.
        fQueue.insert(std::upper_bound(fQueue.begin(), fQueue.end(), event), event);
    }
    // The size is stored before the tail moves, which is the order QueueAdd relies on.
    fQueueEmpty = fQueue.empty();
    fQueueSize.store(static_cast<uint32_t>(fQueue.size()), std::memory_order_release);
    fRingTail.store(tail, std::memory_order_release);
}

void AMidiOutput::EraseFrontLocked(size_t end)
{
    // Removes the first end entries, which the caller has sent or discarded.
    fQueue.erase(fQueue.begin(), fQueue.begin() + static_cast<std::ptrdiff_t>(end));
    fQueueEmpty = fQueue.empty();
    fQueueSize.store(static_cast<uint32_t>(fQueue.size()), std::memory_order_release);
}

void AMidiOutput::UpdateSendingLocked()
{
    for (int slot = 0; slot < kStreamCount; ++slot)
    {
        if (fStreams[slot] != nullptr && fModes[slot] == kStreamModeOut)
        {
            fSending = true;
            return;
        }
    }
    // With no stream to write to, queued messages are discarded. The ring is drained first so that
    // none are left to burst out later, and nothing is sent until QueueRender is called again.
    fSending = false;
    DrainRingLocked();
    EraseFrontLocked(fQueue.size());
    fRenderLimit = kNoRender;
}

bool AMidiOutput::SoundingLocked(const ASimpleEvent& noteOff) const
{
    for (int slot = 0; slot < kStreamCount; ++slot)
    {
        // True when any out-mode stream still has this note on this channel sounding.
        if (fStreams[slot] != nullptr && fModes[slot] == kStreamModeOut &&
            fSoundingNotes[slot].test(NoteIndex(noteOff.data1, noteOff.status)))
            return true;
    }
    return false;
}

void AMidiOutput::QueueAddNoteOnEvent(uint32_t note, uint32_t velocity, uint32_t channel, int32_t timestamp)
{
    const ASimpleEvent event(0x90u | channel, note, velocity, timestamp);
    QueueAdd(&event, 1);
}

void AMidiOutput::QueueAddNoteOffEvent(uint32_t note, uint32_t velocity, uint32_t channel, int32_t timestamp)
{
    const ASimpleEvent event(0x80u | channel, note, velocity, timestamp);
    QueueAdd(&event, 1);
}

void AMidiOutput::QueueAddNote(uint32_t note, uint32_t velocity, uint32_t channel, int32_t onTime, int32_t offTime)
{
    // Both halves go in one batch, so neither is queued without the other; the note-off carries
    // velocity 64.
    const ASimpleEvent events[2] = {ASimpleEvent(0x90u | channel, note, velocity, onTime),
                                    ASimpleEvent(0x80u | channel, note, 64, offTime)};
    QueueAdd(events, 2);
}

void AMidiOutput::QueueAddSimpleEvent(uint32_t status, uint32_t data1, uint32_t data2, int32_t timestamp)
{
    const ASimpleEvent event(status, data1, data2, timestamp);
    QueueAdd(&event, 1);
}

void AMidiOutput::QueueRender(int32_t lookAhead)
{
    const int64_t wanted = static_cast<int64_t>(AMidiSystem::Get().Time()) + lookAhead;
    // now + lookAhead is computed in 64 bits, then clamped into int32 range, kept above INT32_MIN.
    const int32_t limit = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(wanted, INT32_MIN + 1), INT32_MAX));
    int32_t known = fRenderLimit.load(std::memory_order_relaxed);
    // The limit only rises: the exchange is retried until it stores the later limit or finds one
    // at least as late. For example, 5000 stays when 4800 is asked. A failed exchange reloads
    // known.
    while ((known == kNoRender || known < limit) &&
           !fRenderLimit.compare_exchange_weak(known, limit, std::memory_order_release, std::memory_order_relaxed))
    {
    }
}

void AMidiOutput::SendDue()
{
    const std::lock_guard<std::mutex> lock(fLock);
    // The limit first: what was queued before it was asked for is in the ring by now.
    const int32_t limit = fRenderLimit.load(std::memory_order_acquire);
    DrainRingLocked();
    // Nothing is sent before QueueRender has set a limit.
    if (limit == kNoRender || fQueue.empty())
        return;
    const int64_t now = AMidiSystem::Get().Time();
    // Sends what is due before the render limit but no further than kWriteAheadMs ahead; for
    // example, with limit 1200 and now + kWriteAheadMs at 1100, messages stamped before 1100 are
    // sent.
    const int64_t until = std::min<int64_t>(limit, now + kWriteAheadMs);
    const int64_t late = now - kLateMs;
    size_t end = 0;
    for (; end < fQueue.size() && fQueue[end].timestamp < until; ++end)
    {
        ASimpleEvent& event = fQueue[end];
        const uint32_t kind = event.status & 0xF0u;
        // Status 0 marks a note-off cancelled together with its late note-on; it is skipped but
        // still erased. Messages in time are sent with their own stamps.
        if (event.status == 0 || event.timestamp >= late)
        {
            if (event.status != 0)
                SendAllLocked(event.status, event.data1, event.data2, event.timestamp);
            continue;
        }
        // Too late to be played in time (the timer was held up): a note-on is dropped with its
        // note-off, a note-off goes when its note sounds, of a controller only the last value.
        if (kind == 0x90u)
        {
            // Cancels the first later note-off of the same channel and note, so no note-off is
            // sent for a note that never sounded.
            for (size_t later = end + 1; later < fQueue.size(); ++later)
            {
                ASimpleEvent& off = fQueue[later];
                if ((off.status & 0xF0u) == 0x80u && (off.status & 0x0Fu) == (event.status & 0x0Fu) &&
                    off.data1 == event.data1)
                {
                    off.status = 0;
                    break;
                }
            }
            continue;
        }
        if (kind == 0x80u)
        {
            // A late note-off is still sent when a stream has its note sounding, so the note does
            // not hang.
            if (SoundingLocked(event))
                SendAllLocked(event.status, event.data1, event.data2, event.timestamp);
            continue;
        }
        bool superseded = false;
        // Only later messages that are also late count. For example, controller 7 late at 900 and
        // at 950 sends only the 950 value. Kinds other than controllers match on status alone.
        for (size_t later = end + 1; later < fQueue.size() && fQueue[later].timestamp < late && !superseded; ++later)
            superseded = fQueue[later].status == event.status &&
                         (kind != 0xB0u || fQueue[later].data1 == event.data1);
        if (!superseded)
            SendAllLocked(event.status, event.data1, event.data2, event.timestamp);
    }
    // Everything looked at is erased, sent or not, and later messages stay queued.
    EraseFrontLocked(end);
}

void AMidiOutput::CancelLocked()
{
    // The ring is drained first so that its note-offs are included.
    DrainRingLocked();
    const int32_t now = AMidiSystem::Get().Time();
    for (const ASimpleEvent& event : fQueue)
    {
        if ((event.status & 0xF0u) != 0x80u)
            continue;
        for (int slot = 0; slot < kStreamCount; ++slot)
        {
            if (fSoundingNotes[slot].test(NoteIndex(event.data1, event.status)))
                SendLocked(slot, event.status, event.data1, event.data2, EndTimeLocked(slot, now));
        }
    }
    EraseFrontLocked(fQueue.size());
    // Nothing is sent until QueueRender is called again.
    fRenderLimit = kNoRender;
}

void AMidiOutput::QueueCancel()
{
    const std::lock_guard<std::mutex> lock(fLock);
    CancelLocked();
}

void AMidiOutput::QueueClear()
{
    {
        const std::lock_guard<std::mutex> lock(fLock);
        CancelLocked();
    }
    // Called after the lock is released, since SendAllNotesOff takes it.
    SendAllNotesOff(0);
}

void AMidiOutput::Flush(int slot)
{
    const std::lock_guard<std::mutex> lock(fLock);
    FlushLocked(slot);
}

void AMidiOutput::FlushLocked(int slot)
{
    if (!ValidSlot(slot) || fSoundingNotes[slot].none())
        return;
    const int32_t time = EndTimeLocked(slot, AMidiSystem::Get().Time());
    // A copy, since each note-off clears its bit in the set while the loop walks it.
    const NoteSet sounding = fSoundingNotes[slot];
    for (size_t index = 0; index < sounding.size(); ++index)
    {
        if (sounding.test(index))
            SendLocked(slot, 0x80u | static_cast<uint32_t>(index % 16), static_cast<uint32_t>(index / 16), 0, time);
    }
}

void AMidiOutput::Flush()
{
    const std::lock_guard<std::mutex> lock(fLock);
    for (int slot = 0; slot < kStreamCount; ++slot)
        FlushLocked(slot);
}
