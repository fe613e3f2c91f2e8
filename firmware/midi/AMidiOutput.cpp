#include "firmware/midi/AMidiOutput.h"

#include "firmware/midi/AMidiDevices.h"
#include "firmware/midi/AMidiSystem.h"
#include "firmware/core/events/APortTimer.h"

#include <algorithm>
#include <iostream>

namespace
{
    constexpr int32_t kBufferSize = 3072;
    constexpr int32_t kLatency = 1;

    PmMessage MessageOf(uint32_t status, uint32_t data1, uint32_t data2)
    {
        return static_cast<PmMessage>(((data2 << 16) & 0xFF0000u) | ((data1 << 8) & 0xFF00u) | (status & 0xFFu));
    }

    size_t NoteIndex(uint32_t note, uint32_t channel)
    {
        return (note & 0xFFu) * 16 + (channel & 0x0Fu);
    }
}

AMidiOutput::AMidiOutput()
{
    fModes.fill(kStreamModeOff);
    fQueue.reserve(kQueueCapacity);
}

AMidiOutput::~AMidiOutput()
{
    Close();
}

void AMidiOutput::UpdateDeviceList()
{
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
    return AMidiDevices::OpenNamed(
        AMidiDevices::kOutputs, name, "midi output device", [this] { return Open(); },
        [this, slot](PmDeviceID device) { return OpenStream(slot, device); });
}

int AMidiOutput::OpenStream(int slot, PmDeviceID device)
{
    {
        const std::lock_guard<std::mutex> lock(fLock);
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
        CloseLocked(slot);
        PortMidiStream* stream = nullptr;
        if (AMidiSystem::Get().OpenOutput(&stream, device, kBufferSize, kLatency) != pmNoError || stream == nullptr)
            slot = -1;
        else
        {
            fStreams[slot] = stream;
            fModes[slot] = kStreamModeOut;
        }
    }
    UpdateSender();
    return slot;
}

void AMidiOutput::Close(int slot)
{
    {
        const std::lock_guard<std::mutex> lock(fLock);
        CloseLocked(slot);
    }
    UpdateSender();
}

void AMidiOutput::CloseLocked(int slot)
{
    if (!ValidSlot(slot) || fStreams[slot] == nullptr)
        return;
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
    }
    UpdateSender();
}

void AMidiOutput::UpdateSender()
{
    APortTimer* timer = APortTimer::FirmwareTimer();
    if (timer == nullptr)
        return;
    bool open = false;
    {
        const std::lock_guard<std::mutex> lock(fLock);
        for (PortMidiStream* stream : fStreams)
            open = open || stream != nullptr;
    }
    if (!open)
    {
        timer->RemoveTimerClient(&fSender);
        return;
    }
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
        if (mode != kStreamModeOff && fStreams[slot] == nullptr)
            return false;
        if (mode != kStreamModeOff)
        {
            fModes[slot] = mode;
            return true;
        }
        CloseLocked(slot);
        fModes[slot] = mode;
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
    if (!ValidSlot(slot) || fStreams[slot] == nullptr || fModes[slot] != kStreamModeOut)
        return false;
    if (AMidiSystem::Get().WriteShort(fStreams[slot], timestamp, MessageOf(status, data1, data2)) != pmNoError)
        return false;
    const uint32_t kind = status & 0xF0u;
    if (kind == 0x90u)
        fSoundingNotes[slot].set(NoteIndex(data1, status));
    else if (kind == 0x80u)
        fSoundingNotes[slot].reset(NoteIndex(data1, status));
    return true;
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
    if (channel != 0)
    {
        SendAllLocked(0xB0u | channel, 123, 0, now);
        return;
    }
    for (uint32_t each = 0; each < 16; ++each)
        SendAllLocked(0xB0u | each, 123, 0, now);
}

void AMidiOutput::QueueAdd(const ASimpleEvent& event)
{
    const uint32_t head = fRingHead.load(std::memory_order_relaxed);
    if (head - fRingTail.load(std::memory_order_acquire) >= static_cast<uint32_t>(kQueueCapacity))
    {
        ++fDroppedQueueEvents;
        return;
    }
    fRing[head % kQueueCapacity] = event;
    fRingHead.store(head + 1, std::memory_order_release);
    APortTimer::Wake();
}

bool AMidiOutput::NothingQueued() const
{
    return fQueueEmpty.load() && fRingHead.load() == fRingTail.load();
}

void AMidiOutput::DrainRingLocked()
{
    const uint32_t head = fRingHead.load(std::memory_order_acquire);
    uint32_t tail = fRingTail.load(std::memory_order_relaxed);
    for (; tail != head; ++tail)
    {
        if (fQueue.size() < static_cast<size_t>(kQueueCapacity))
            fQueue.push_back(fRing[tail % kQueueCapacity]);
        else
            ++fDroppedQueueEvents;
    }
    fQueueEmpty = fQueue.empty();
    fRingTail.store(tail, std::memory_order_release);
}

void AMidiOutput::QueueAddNoteOnEvent(uint32_t note, uint32_t velocity, uint32_t channel, int32_t timestamp)
{
    QueueAdd(ASimpleEvent(0x90u | channel, note, velocity, timestamp));
}

void AMidiOutput::QueueAddNoteOffEvent(uint32_t note, uint32_t velocity, uint32_t channel, int32_t timestamp)
{
    QueueAdd(ASimpleEvent(0x80u | channel, note, velocity, timestamp));
}

void AMidiOutput::QueueAddSimpleEvent(uint32_t status, uint32_t data1, uint32_t data2, int32_t timestamp)
{
    QueueAdd(ASimpleEvent(status, data1, data2, timestamp));
}

void AMidiOutput::QueueRender(int32_t lookAhead)
{
    const int64_t wanted = static_cast<int64_t>(AMidiSystem::Get().Time()) + lookAhead;
    const int32_t limit = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(wanted, INT32_MIN + 1), INT32_MAX));
    int32_t known = fRenderLimit.load(std::memory_order_relaxed);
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
    if (limit == kNoRender || fQueue.empty())
        return;
    std::sort(fQueue.begin(), fQueue.end());
    const APlayableEventTest playable(limit);
    for (const ASimpleEvent& event : fQueue)
    {
        if (playable(event))
            SendAllLocked(event.status, event.data1, event.data2, event.timestamp);
    }
    fQueue.erase(std::remove_if(fQueue.begin(), fQueue.end(), playable), fQueue.end());
    fQueueEmpty = fQueue.empty();
}

void AMidiOutput::QueueClear()
{
    {
        const std::lock_guard<std::mutex> lock(fLock);
        DrainRingLocked();
        fQueue.clear();
        fQueueEmpty = true;
        fRenderLimit = kNoRender;
    }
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
    const int32_t now = AMidiSystem::Get().Time();
    const NoteSet sounding = fSoundingNotes[slot];
    for (size_t index = 0; index < sounding.size(); ++index)
    {
        if (sounding.test(index))
            SendLocked(slot, 0x80u | static_cast<uint32_t>(index % 16), static_cast<uint32_t>(index / 16), 0, now);
    }
}

void AMidiOutput::Flush()
{
    const std::lock_guard<std::mutex> lock(fLock);
    for (int slot = 0; slot < kStreamCount; ++slot)
        FlushLocked(slot);
}
