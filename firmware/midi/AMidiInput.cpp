/*
 * Reads MIDI from up to four PortMidi input streams and turns it into firmware events. OpenStream
 * and CloseLocked change the streams under the stream lock and keep the open count, which decides
 * whether the input stays on the port timer. Each tick runs PortTimerFired, ReadEvents and
 * GetNextEvent: every stream is read (ReadPmEvents), System Exclusive data is taken out per stream
 * (ProcessPmEvents), and the rest is merged by timestamp, offered to consumers, converted and
 * handed to Deliver. A failed read is remembered in fFailedSlot, and that stream is closed after
 * the poll. portMidiNotificationCallback restarts the MIDI system and reopens the devices named in
 * the settings.
 */
#include "firmware/midi/AMidiInput.h"

#include "engine/core/facade/Core.h"
#include "base/messages/ABroadcaster.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "base/messages/AFloatMessage.h"
#include "base/errors/AImplementationException.h"
#include "base/errors/AMidiSystemException.h"
#include "base/errors/ASysExException.h"
#include "firmware/midi/AControllerModeMidiConsumer.h"
#include "firmware/midi/AMidiInputConsumer.h"
#include "firmware/midi/AMidiOutput.h"
#include "firmware/midi/AMidiSystem.h"
#include "firmware/midi/APortTimer.h"
#include "firmware/modes/system/ASystemSettings.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <iostream>

namespace
{
    // Each input stream is opened with room for this many events.
    constexpr int32_t kBufferSize = 512;
    // Drops active sensing, tick and MIDI time code quarter frames.
    constexpr int32_t kFilter = 0x4202;

    // Orders merged messages by PortMidi timestamp for std::stable_sort, so messages with equal
    // stamps keep the slot order and read order they were gathered in.
    bool CompareTimestamps(const PmEvent& a, const PmEvent& b)
    {
        return a.timestamp < b.timestamp;
    }
}

AMidiInput::AMidiInput()
{
    // Marks every slot as holding no device; CloseLocked restores this mark.
    fDeviceNumbers.fill(pmNoDevice);
    // The MIDI system must be running before the device list can be read.
    AMidiSystem::Get().Initialize();
    UpdateDeviceList();
    SetMasterTempo(120.0f);
    ABroadcaster::AddListenerForMessage(kMsgTempo, this);
}

AMidiInput::~AMidiInput()
{
    // Off the broadcaster first, so no tempo message arrives while the input is being taken apart.
    ABroadcaster::RemoveListener(this);
    // Taken off the timer before anything goes: a poll under way ends first.
    StopTimer();
    Close();
    StopTimer();
}

void AMidiInput::UpdateDeviceList()
{
    // The list is built without the stream lock, and only the swap into fDeviceList is locked, so
    // a poll is not held up by the device walk.
    AMidiSystem& system = AMidiSystem::Get();
    std::vector<const PmDeviceInfo*> devices;
    const int count = system.CountDevices();
    for (int device = 0; device < count; ++device)
    {
        const PmDeviceInfo* info = system.GetDeviceInfo(device);
        if (info != nullptr && info->input == 1)
            devices.push_back(info);
    }
    const std::lock_guard<std::recursive_mutex> lock(fStreamLock);
    fDeviceList = devices;
}

std::vector<const PmDeviceInfo*> AMidiInput::GetDeviceList()
{
    // Refreshes the list on every call and returns a copy taken under the lock.
    UpdateDeviceList();
    const std::lock_guard<std::recursive_mutex> lock(fStreamLock);
    return fDeviceList;
}

int AMidiInput::Open()
{
    // Slot -1 lets OpenStream reuse the slot already holding the default device or take the first
    // free one.
    return OpenStream(-1, AMidiSystem::Get().GetDefaultInputDeviceID());
}

int AMidiInput::Open(int slot, const std::string& name)
{
    // The keywords are checked before device names. A name that is not found prints a warning and
    // answers -1 without touching any slot.
    if (name == "none")
        return 1;
    if (name == "default")
        return Open();
    AMidiSystem& system = AMidiSystem::Get();
    const int count = system.CountDevices();
    for (int device = 0; device < count; ++device)
    {
        const PmDeviceInfo* info = system.GetDeviceInfo(device);
        if (info != nullptr && info->input == 1 && info->name != nullptr && name == info->name)
            return OpenStream(slot, device);
    }
    std::cout << "Warning: selected midi input device \"" << name << "\" unavailable." << std::endl;
    return -1;
}

int AMidiInput::OpenStream(int slot, PmDeviceID device)
{
    // The input goes on the timer before the lock is taken; whether it stays is decided at the end
    // from the open count.
    StartTimer();
    int result = -1;
    bool stop = false;
    {
        const std::lock_guard<std::recursive_mutex> lock(fStreamLock);
        // Finds the slot already streaming this device; if several slots hold it, the last one is
        // taken.
        int holder = -1;
        for (int i = 0; i < kStreamCount; ++i)
        {
            if (fStreams[i] != nullptr && fDeviceNumbers[i] == device)
                holder = i;
        }
        // A device is streamed only once, so its old stream is closed first. With slot -1 it
        // reopens in the same place; with a given slot it moves. For example, device 3 in slot 0
        // with OpenStream(2, 3) closes slot 0 and opens in slot 2.
        if (holder != -1)
        {
            CloseLocked(holder);
            if (slot == -1)
                slot = holder;
        }
        else if (slot == -1)
        {
            // Takes the stream lock again, which the recursive mutex allows. It gives -1 when all
            // four slots are full, and ValidSlot below rejects that.
            slot = FirstEmptyInputStreamIndex();
        }
        if (ValidSlot(slot))
        {
            // Whatever the target slot holds is closed first; if the open then fails, the slot is
            // left empty.
            CloseLocked(slot);
            AMidiSystem& system = AMidiSystem::Get();
            const PmDeviceInfo* info = system.GetDeviceInfo(device);
            std::cout << "Opening MIDI input stream " << slot << " from "
                      << (info != nullptr && info->name != nullptr ? info->name : "") << " deviceId " << device
                      << std::endl;
            PortMidiStream* stream = nullptr;
            if (system.OpenInput(&stream, device, kBufferSize) == pmNoError && stream != nullptr)
            {
                fStreams[slot] = stream;
                ++fOpenCount;
                // A new stream gets the channel last set for all streams, then the message filter,
                // before its device is recorded.
                SetChannelLocked(fChannel, slot);
                system.SetFilter(stream, kFilter);
                fDeviceNumbers[slot] = device;
                result = slot;
            }
        }
        // When no stream is open at the end, the input leaves the timer after the lock is
        // released, as in Close.
        stop = fOpenCount == 0;
    }
    if (stop)
        StopTimer();
    return result;
}

bool AMidiInput::CloseLocked(int slot)
{
    // Returns false both for a slot that was already empty and when other streams remain open.
    if (!ValidSlot(slot) || fStreams[slot] == nullptr)
        return false;
    std::cout << "Closing MIDI stream " << slot << std::endl;
    AMidiSystem::Get().Close(fStreams[slot]);
    fStreams[slot] = nullptr;
    fDeviceNumbers[slot] = pmNoDevice;
    --fOpenCount;
    return fOpenCount == 0;
}

void AMidiInput::Close(int slot)
{
    bool stop;
    {
        const std::lock_guard<std::recursive_mutex> lock(fStreamLock);
        stop = CloseLocked(slot);
    }
    // Not under the stream lock: taking the input off the timer waits for a poll under way.
    if (stop)
        StopTimer();
}

void AMidiInput::Close()
{
    // Each slot is closed on its own, so the timer is left as soon as the last open stream closes.
    for (int slot = 0; slot < kStreamCount; ++slot)
        Close(slot);
}

bool AMidiInput::IsOpen(int slot) const
{
    const std::lock_guard<std::recursive_mutex> lock(fStreamLock);
    return ValidSlot(slot) && fStreams[slot] != nullptr;
}

int AMidiInput::OpenCount() const
{
    const std::lock_guard<std::recursive_mutex> lock(fStreamLock);
    return fOpenCount;
}

int AMidiInput::FirstEmptyInputStreamIndex() const
{
    const std::lock_guard<std::recursive_mutex> lock(fStreamLock);
    // All four slots are taken when the count exceeds 3.
    if (fOpenCount > 3)
        return -1;
    for (int slot = 0; slot < kStreamCount; ++slot)
    {
        if (fStreams[slot] == nullptr)
            return slot;
    }
    return -1;
}

void AMidiInput::SetChannelLocked(uint32_t channel, int slot)
{
    if (!ValidSlot(slot) || fStreams[slot] == nullptr || channel > 16)
        return;
    // Channel 0 unmasks all sixteen channels, and channel N unmasks bit N-1; for example, channel
    // 10 gives 1 << 9 = 0x200. Values above 16 leave the mask as it was.
    const int mask = channel == 0 ? 0xFFFF : 1 << (channel - 1);
    AMidiSystem::Get().SetChannelMask(fStreams[slot], mask);
}

void AMidiInput::SetChannel(uint32_t channel, int slot)
{
    const std::lock_guard<std::recursive_mutex> lock(fStreamLock);
    SetChannelLocked(channel, slot);
}

void AMidiInput::SetChannel(uint32_t channel)
{
    const std::lock_guard<std::recursive_mutex> lock(fStreamLock);
    for (int slot = 0; slot < kStreamCount; ++slot)
        SetChannelLocked(channel, slot);
    // Only a valid channel is kept for streams opened later; the per-slot overload never changes
    // it.
    if (channel <= 16)
        fChannel = channel;
}

void AMidiInput::StartTimer()
{
    // Without a firmware timer no polling is arranged and nothing is read.
    if (APortTimer* timer = APortTimer::FirmwareTimer())
        timer->AddTimerClient(this, 1);
}

void AMidiInput::StopTimer()
{
    if (APortTimer* timer = APortTimer::FirmwareTimer())
        timer->RemoveTimerClient(this);
}

void AMidiInput::AddConsumer(AMidiInputConsumer* consumer)
{
    // Adding waits for an offer under way, since both take the consumer lock.
    if (consumer == nullptr)
        return;
    const std::lock_guard<std::recursive_mutex> lock(fConsumerLock);
    fConsumers.push_back(consumer);
}

void AMidiInput::RemoveConsumer(AMidiInputConsumer* consumer)
{
    if (consumer == nullptr)
        return;
    const std::lock_guard<std::recursive_mutex> lock(fConsumerLock);
    // Removes every copy of the consumer. The lock makes it wait for an offer under way, except on
    // the polling thread itself, where the recursive mutex lets a consumer remove itself from
    // inside HandleMidiEvent.
    fConsumers.erase(std::remove(fConsumers.begin(), fConsumers.end(), consumer), fConsumers.end());
}

void AMidiInput::SetMasterTempo(float bpm)
{
    Core::SetBpm(bpm);
}

void AMidiInput::ListenerMessage(const MessageInfo& info)
{
    // Only tempo messages are acted on. Their payload must be an AFloatMessage; otherwise this
    // throws.
    if (info.fId != kMsgTempo)
        return;
    AFloatMessage message;
    if (!info.fEnvelope.GetMessage(message))
        throw AImplementationException("Envelope did not contain requested type.");
    SetMasterTempo(message.FloatValue());
}

void AMidiInput::PortTimerFired(int)
{
    // No exception leaves the poll for the timer: its text is printed and the next tick polls
    // again.
    try
    {
        ReadEvents();
    }
    catch (const std::exception& error)
    {
        std::cout << error.what() << std::endl;
    }
    catch (...)
    {
        std::cout << "Midi Input: unknown error." << std::endl;
    }
    // A read failure marks its slot. The stream is closed here, after ReadEvents has released the
    // stream lock, and Close may take the input off the timer.
    if (fFailedSlot != -1)
    {
        const int slot = fFailedSlot;
        fFailedSlot = -1;
        Close(slot);
    }
}

void AMidiInput::ReadEvents()
{
    // Nothing is read while no stream is open.
    if (OpenCount() == 0)
        return;
    AFirmwareEvent event(NoEventType, nullptr, 0, nullptr, 0);
    while (GetNextEvent(event))
        Deliver(event);
}

void AMidiInput::Deliver(const AFirmwareEvent& event)
{
    switch (event.Type())
    {
        case NoteOn:
        case NoteOff:
        {
            // The queued event gets a payload of its own, so it does not share the realtime
            // event's data.
            AFirmwareEvent copy = event;
            copy.SetEventData(new MidiEventData(*static_cast<const MidiEventData*>(event.Data())));
            AFirmwareServices::Realtime(event);
            AFirmwareServices::Post(copy);
            break;
        }
        case PitchWheel:
            AFirmwareServices::Realtime(event);
            break;
        case ControlChange:
            // A controller number that the controller-mode consumer handles is not posted; its
            // payload is freed here instead.
            if (AControllerModeMidiConsumer::HandlesControlEventData(
                    static_cast<const MidiEventData*>(event.Data())->data1))
                AFirmwareEvent::DeallocateData(event);
            else
                AFirmwareServices::Post(event);
            break;
        default:
            AFirmwareServices::Post(event);
            break;
    }
}

bool AMidiInput::GetNextEvent(AFirmwareEvent& event)
{
    // Streams are read only once every event from the last read has been handed out.
    if (fPendingEvents.empty())
    {
        const bool sawData = ReadPmEvents(fReadBuffers);
        const int count = ProcessPmEvents(fReadBuffers);
        const ASystemSettings* settings = ASystemSettings::Installed();
        const int root = settings != nullptr ? static_cast<int>(settings->MidiRootNote()) : 0;
        // Merges the four streams' messages into time order before any is converted.
        std::stable_sort(fMergedEvents.begin(), fMergedEvents.begin() + count, CompareTimestamps);
        for (int i = 0; i < count; ++i)
        {
            const PmEvent raw = fMergedEvents[i];
            // Consumers see every merged message before conversion, including those dropped below.
            OfferToConsumers(raw);
            const uint32_t message = static_cast<uint32_t>(raw.message);
            const uint32_t status = message & 0xFFu;
            int data1 = static_cast<int>((message >> 8) & 0xFFu);
            const uint32_t data2 = (message >> 16) & 0xFFu;
            // Only channel messages (status up to 0xEF) carry a channel in the low nibble; system
            // messages get 0.
            const uint32_t channel = status <= 0xEFu ? status & 0x0Fu : 0;
            FirmwareEventType type = MidiStatusToFirmwareEventType(status);
            if (type == NoteOn || type == NoteOff)
            {
                // Notes are shifted down by the settings' root note and dropped outside 0-127. For
                // example, root 12 turns note 60 into 48 and drops note 5, which becomes -7.
                data1 -= root;
                if (data1 < 0 || data1 > 127)
                    continue;
                // A note-on with velocity 0 ends a note in standard MIDI, so it becomes a
                // note-off.
                if (type == NoteOn && data2 == 0)
                    type = NoteOff;
            }
            else if (type == ControlChange && data1 == 123)
            {
                // Controller 123 is the standard all-notes-off message. It clears the engine's
                // notes and is still delivered.
                Core::ClearPlayingNotes();
            }
            else if (type == ControlChange && data1 == 121 && data2 == 0)
            {
                // Controller 121 with value 0 resets the engine's control values and is still
                // delivered.
                Core::ResetControlValues();
            }
            // System messages have no firmware type, so they go no further than the consumers.
            if (type == NoEventType)
                continue;
            auto* data = new MidiEventData;
            data->status = status;
            data->data1 = static_cast<uint32_t>(data1);
            data->data2 = data2;
            data->channel = channel;
            fPendingEvents.emplace_back(type, data, 0, nullptr, 0);
        }
        // The activity broadcast follows any data read, even when all of it was assembled, skipped
        // or dropped.
        if (sawData)
            ABroadcaster::BroadcastMessage(kMsgMidiInputActivity, AEnvelope());
    }
    // Events are handed out one at a time, oldest first. System Exclusive events queued by
    // ProcessPmEvents come before the channel events of the same read.
    if (fPendingEvents.empty())
        return false;
    event = fPendingEvents.front();
    fPendingEvents.pop_front();
    return true;
}

void AMidiInput::OfferToConsumers(const PmEvent& event)
{
    // Held for the whole pass, so RemoveConsumer on another thread waits until this message has
    // been offered.
    const std::lock_guard<std::recursive_mutex> lock(fConsumerLock);
    // By index: a consumer may leave (on this thread) while it is being offered the message.
    for (size_t i = 0; i < fConsumers.size(); ++i)
    {
        const PmEvent copy = event;
        fConsumers[i]->HandleMidiEvent(&copy);
    }
}

bool AMidiInput::ReadPmEvents(std::array<EventBuffer, kStreamCount>& buffers)
{
    const std::lock_guard<std::recursive_mutex> lock(fStreamLock);
    AMidiSystem& system = AMidiSystem::Get();
    bool sawData = false;
    for (int slot = 0; slot < kStreamCount; ++slot)
    {
        EventBuffer& buffer = buffers[slot];
        // Every buffer's count is reset, so an empty slot contributes nothing to ProcessPmEvents.
        buffer.count = 0;
        if (fStreams[slot] == nullptr)
            continue;
        std::memset(buffer.events, 0, sizeof buffer.events);
        const int result = system.Read(fStreams[slot], buffer.events, kReadSize);
        if (result >= 0)
        {
            buffer.count = std::min(result, kReadSize);
            sawData = sawData || buffer.count > 0;
            continue;
        }
        switch (result)
        {
            // Messages were lost. The slot's partly assembled System Exclusive message is
            // discarded, and the engine's notes and control values are reset.
            case pmBufferOverflow:
                fSysExBuffers[slot].Clear();
                Core::ClearPlayingNotes();
                Core::ResetControlValues();
                break;
            case pmInvalidDeviceId: // the device went away; its slot stays open until closed
                break;
            // Any other error marks the slot for PortTimerFired to close and ends the read with an
            // exception, so later slots are not read on this tick.
            default:
                fFailedSlot = slot;
                throw AMidiSystemException(system.GetErrorText(static_cast<PmError>(result)));
        }
    }
    return sawData;
}

int AMidiInput::ProcessPmEvents(std::array<EventBuffer, kStreamCount>& buffers)
{
    int merged = 0;
    for (int slot = 0; slot < kStreamCount; ++slot)
    {
        // Each slot assembles System Exclusive data in a buffer of its own, so the streams do not
        // mix their bytes.
        ASysExBuffer& sysex = fSysExBuffers[slot];
        const EventBuffer& buffer = buffers[slot];
        for (int i = 0; i < buffer.count; ++i)
        {
            const PmEvent& event = buffer.events[i];
            try
            {
                // Start throws when a new System Exclusive message begins while one is still open;
                // the old one is dropped and the new one started over.
                sysex.Start(event);
            }
            catch (const ASysExException&)
            {
                std::cout << "Aborting incomplete MIDI SysEx message due to receiving the start of a new one."
                          << std::endl;
                sysex.Clear();
                sysex.Start(event);
            }
            const uint32_t status = static_cast<uint32_t>(event.message) & 0xFFu;
            // Realtime messages may arrive in the middle of a System Exclusive message. They go to
            // the merged list instead of being added to it.
            if (!ASysExBuffer::IsRealtimeMessage(status) && sysex.InProgress())
            {
                // Lets the drop notice print once per message, when it first overflows.
                const bool wasOverflowed = sysex.Overflowed();
                sysex.AddEvent(event);
                if (!wasOverflowed && sysex.Overflowed())
                    std::cout << "Dropping MIDI SysEx message longer than " << ASysExBuffer::kMaxBytes << " bytes."
                              << std::endl;
                // A complete message is queued only when the buffer yields an event, and the
                // buffer is cleared either way.
                if (sysex.Complete())
                {
                    if (sysex.HasEvent())
                        fPendingEvents.push_back(sysex.Event());
                    sysex.Clear();
                }
                continue;
            }
            // The merged list holds four buffers of kReadSize, so every gathered message fits.
            if (merged < static_cast<int>(fMergedEvents.size()))
                fMergedEvents[merged++] = event;
        }
    }
    return merged;
}

FirmwareEventType AMidiInput::MidiStatusToFirmwareEventType(uint32_t status)
{
    // Only the high nibble counts; for example, 0x93 is NoteOn. 0xF0-0xFF have no firmware type.
    switch (status & 0xF0u)
    {
        case 0x80u:
            return NoteOff;
        case 0x90u:
            return NoteOn;
        case 0xA0u:
            return PolyAftertouch;
        case 0xB0u:
            return ControlChange;
        case 0xC0u:
            return ProgramChange;
        case 0xD0u:
            return ChannelPressure;
        case 0xE0u:
            return PitchWheel;
        default:
            return NoEventType;
    }
}

void portMidiNotificationCallback(int kind)
{
    switch (kind)
    {
        case 0:
        {
            std::cout << "The midi setup has changed" << std::endl;
            AMidiInput* input = AMidiInput::Installed();
            AMidiOutput* output = AMidiOutput::Installed();
            const ASystemSettings* settings = ASystemSettings::Installed();
            if (input != nullptr)
                input->Close();
            if (output != nullptr)
                output->Close();
            // The streams were closed above, before Terminate, since they belong to the session it
            // ends.
            AMidiSystem& system = AMidiSystem::Get();
            system.Terminate();
            system.Initialize();
            // The device records of before belong to the old session.
            if (input != nullptr)
                input->UpdateDeviceList();
            if (output != nullptr)
                output->UpdateDeviceList();
            // Reopens by the settings' names into free slots; a device that is now missing prints
            // a warning and stays closed.
            if (input != nullptr && settings != nullptr)
                input->Open(settings->MidiInputDevice());
            if (output != nullptr && settings != nullptr)
                output->Open(settings->MidiOutputDevice());
            ABroadcaster::BroadcastMessage(kMsgMidiSetupChanged, AEnvelope());
            break;
        }
        // These kinds only report what happened.
        case 1:
            std::cout << "A midi device was removed" << std::endl;
            break;
        case 2:
            std::cout << "A midi device was added" << std::endl;
            break;
        case 3:
            std::cout << "An unknown midi notification was received" << std::endl;
            break;
        default:
            break;
    }
}
