/*
 * Stands in for the MIDI system: it installs itself while it lives and puts the previous system
 * back when destroyed. Each device is a heap-allocated Device record, and OpenInput and OpenOutput
 * hand out its address as the stream handle. Reading a stream drains that device's pending deque
 * through the filter and channel mask. Writing appends to fSent together with the device's index.
 * One mutex guards all state except fTime, which is atomic so that Time can read it without the
 * lock. Time answers the time set by hand, or the milliseconds elapsed on the steady clock when
 * made with realTime.
 */
#include "InMemoryMidiSystem.h"

// Whatever Install returns here is stored and reinstalled by the destructor.
InMemoryMidiSystem::InMemoryMidiSystem(bool realTime)
    : fRealTime(realTime), fStart(std::chrono::steady_clock::now()), fPrevious(AMidiSystem::Install(this))
{
}

InMemoryMidiSystem::~InMemoryMidiSystem()
{
    AMidiSystem::Install(fPrevious);
}

int InMemoryMidiSystem::AddDevice(const std::string& name, bool input, bool output)
{
    const std::lock_guard<std::mutex> lock(fMutex);
    // Each Device is kept behind a unique_ptr so its address stays fixed when fDevices grows;
    // stream handles and info.name both depend on that.
    auto device = std::make_unique<Device>();
    device->name = name;
    device->info.structVersion = 1;
    device->info.interf = "memory";
    // Points into the device's own name string, which lives as long as the device does.
    device->info.name = device->name.c_str();
    device->info.input = input ? 1 : 0;
    device->info.output = output ? 1 : 0;
    fDevices.push_back(std::move(device));
    // Device numbers are 0-based indices in order of addition.
    return static_cast<int>(fDevices.size()) - 1;
}

void InMemoryMidiSystem::SetDefaults(PmDeviceID input, PmDeviceID output)
{
    const std::lock_guard<std::mutex> lock(fMutex);
    fDefaultInput = input;
    fDefaultOutput = output;
}

uint32_t InMemoryMidiSystem::Message(uint32_t status, uint32_t data1, uint32_t data2)
{
    // Packs the status into the low byte and the data bytes above it: Message(0x90, 60, 100) gives
    // 0x643C90.
    return (status & 0xFF) | ((data1 & 0xFF) << 8) | ((data2 & 0xFF) << 16);
}

void InMemoryMidiSystem::Feed(int device, uint32_t message, PmTimestamp timestamp)
{
    const std::lock_guard<std::mutex> lock(fMutex);
    PmEvent event;
    event.message = static_cast<PmMessage>(message);
    event.timestamp = timestamp;
    fDevices.at(device)->pending.push_back(event);
}

void InMemoryMidiSystem::FeedSysEx(int device, const std::vector<uint8_t>& bytes, PmTimestamp timestamp)
{
    // Packs four bytes to a word, the first byte lowest, and pads the last word with zeros: {0xF0,
    // 1, 2, 3, 4, 0xF7} becomes 0x030201F0 and then 0x0000F704.
    for (size_t i = 0; i < bytes.size(); i += 4)
    {
        uint32_t word = 0;
        for (size_t j = 0; j < 4 && i + j < bytes.size(); ++j)
            word |= static_cast<uint32_t>(bytes[i + j]) << (8 * j);
        Feed(device, word, timestamp);
    }
}

void InMemoryMidiSystem::FailNextRead(int device, PmError error)
{
    const std::lock_guard<std::mutex> lock(fMutex);
    // A one-shot error: Read returns it once and then clears it.
    fDevices.at(device)->failNextRead = error;
}

void InMemoryMidiSystem::FailWrites(bool fail)
{
    const std::lock_guard<std::mutex> lock(fMutex);
    fFailWrites = fail;
}

std::vector<InMemoryMidiSystem::Sent> InMemoryMidiSystem::SentMessages() const
{
    const std::lock_guard<std::mutex> lock(fMutex);
    return fSent;
}

std::vector<uint32_t> InMemoryMidiSystem::SentTo(int device) const
{
    const std::lock_guard<std::mutex> lock(fMutex);
    std::vector<uint32_t> messages;
    for (const Sent& sent : fSent)
    {
        if (sent.device == device)
            messages.push_back(sent.message);
    }
    return messages;
}

void InMemoryMidiSystem::ClearSent()
{
    const std::lock_guard<std::mutex> lock(fMutex);
    fSent.clear();
}

void InMemoryMidiSystem::SetTime(PmTimestamp time)
{
    // No lock is needed because fTime is atomic.
    fTime = time;
}

bool InMemoryMidiSystem::IsOpen(int device) const
{
    const std::lock_guard<std::mutex> lock(fMutex);
    return fDevices.at(device)->open;
}

int InMemoryMidiSystem::FilterOf(int device) const
{
    const std::lock_guard<std::mutex> lock(fMutex);
    return fDevices.at(device)->filter;
}

int InMemoryMidiSystem::ChannelMaskOf(int device) const
{
    const std::lock_guard<std::mutex> lock(fMutex);
    return fDevices.at(device)->mask;
}

int InMemoryMidiSystem::Initializations() const
{
    const std::lock_guard<std::mutex> lock(fMutex);
    return fInitializations;
}

int InMemoryMidiSystem::Terminations() const
{
    const std::lock_guard<std::mutex> lock(fMutex);
    return fTerminations;
}

PmError InMemoryMidiSystem::Initialize()
{
    const std::lock_guard<std::mutex> lock(fMutex);
    ++fInitializations;
    return pmNoError;
}

PmError InMemoryMidiSystem::Terminate()
{
    const std::lock_guard<std::mutex> lock(fMutex);
    ++fTerminations;
    return pmNoError;
}

int InMemoryMidiSystem::CountDevices()
{
    const std::lock_guard<std::mutex> lock(fMutex);
    return static_cast<int>(fDevices.size());
}

const PmDeviceInfo* InMemoryMidiSystem::GetDeviceInfo(PmDeviceID device)
{
    const std::lock_guard<std::mutex> lock(fMutex);
    // Out-of-range numbers answer nullptr here, while the test accessors that use at() throw
    // instead.
    if (device < 0 || device >= static_cast<int>(fDevices.size()))
        return nullptr;
    return &fDevices[device]->info;
}

PmDeviceID InMemoryMidiSystem::GetDefaultInputDeviceID()
{
    const std::lock_guard<std::mutex> lock(fMutex);
    return fDefaultInput;
}

PmDeviceID InMemoryMidiSystem::GetDefaultOutputDeviceID()
{
    const std::lock_guard<std::mutex> lock(fMutex);
    return fDefaultOutput;
}

PmError InMemoryMidiSystem::OpenInput(PortMidiStream** stream, PmDeviceID device, int32_t)
{
    const std::lock_guard<std::mutex> lock(fMutex);
    *stream = nullptr;
    // Refuses numbers out of range, devices without input and devices already open; there is one
    // open flag, so a device opened for output cannot also be opened for input.
    if (device < 0 || device >= static_cast<int>(fDevices.size()) || !fDevices[device]->info.input ||
        fDevices[device]->open)
        return pmInvalidDeviceId;
    fDevices[device]->open = true;
    // A fresh input stream filters nothing and passes all 16 channels.
    fDevices[device]->filter = 0;
    fDevices[device]->mask = 0xFFFF;
    *stream = fDevices[device].get();
    return pmNoError;
}

PmError InMemoryMidiSystem::OpenOutput(PortMidiStream** stream, PmDeviceID device, int32_t, int32_t)
{
    const std::lock_guard<std::mutex> lock(fMutex);
    *stream = nullptr;
    if (device < 0 || device >= static_cast<int>(fDevices.size()) || !fDevices[device]->info.output ||
        fDevices[device]->open)
        return pmInvalidDeviceId;
    fDevices[device]->open = true;
    *stream = fDevices[device].get();
    return pmNoError;
}

InMemoryMidiSystem::Device* InMemoryMidiSystem::DeviceOf(PortMidiStream* stream)
{
    for (auto& device : fDevices)
    {
        if (device.get() == stream && device->open)
            return device.get();
    }
    return nullptr;
}

PmError InMemoryMidiSystem::Close(PortMidiStream* stream)
{
    const std::lock_guard<std::mutex> lock(fMutex);
    Device* device = DeviceOf(stream);
    if (device == nullptr)
        return pmBadPtr;
    device->open = false;
    return pmNoError;
}

bool InMemoryMidiSystem::Passes(const Device& device, uint32_t message) const
{
    const uint32_t status = message & 0xFF;
    // Bytes below 0x80 only occur in the continuation words of a System Exclusive message, so
    // those words are never filtered.
    if (status < 0x80)
        return true; // a word of a System Exclusive message
    // System messages test the filter bit numbered by the status's low nibble; for example, clock
    // 0xF8 tests bit 8.
    if (status >= 0xF0)
        return (device.filter & (1 << (status & 0x0F))) == 0;
    // Channel messages test the filter bit at the high nibble plus 16, then the mask bit of their
    // channel: note-on 0x93 tests filter bit 25 and mask bit 3.
    if ((device.filter & (1 << ((status >> 4) + 0x10))) != 0)
        return false;
    return (device.mask & (1 << (status & 0x0F))) != 0;
}

int InMemoryMidiSystem::Read(PortMidiStream* stream, PmEvent* buffer, int32_t length)
{
    const std::lock_guard<std::mutex> lock(fMutex);
    Device* device = DeviceOf(stream);
    if (device == nullptr)
        return pmBadPtr;
    // An injected error is returned before any pending event is consumed.
    if (device->failNextRead != pmNoError)
    {
        const PmError error = device->failNextRead;
        device->failNextRead = pmNoError;
        return error;
    }
    int count = 0;
    // Events that fail the filter are consumed without being counted. Reading stops at length, and
    // anything beyond it stays pending for the next read.
    while (count < length && !device->pending.empty())
    {
        const PmEvent event = device->pending.front();
        device->pending.pop_front();
        if (Passes(*device, static_cast<uint32_t>(event.message)))
            buffer[count++] = event;
    }
    return count;
}

PmError InMemoryMidiSystem::WriteShort(PortMidiStream* stream, PmTimestamp when, PmMessage message)
{
    const std::lock_guard<std::mutex> lock(fMutex);
    Device* device = DeviceOf(stream);
    if (device == nullptr)
        return pmBadPtr;
    // An invalid handle is reported as pmBadPtr before the write failure is checked.
    if (fFailWrites)
        return pmHostError;
    // Turns the device pointer back into its index for the record.
    for (size_t i = 0; i < fDevices.size(); ++i)
    {
        if (fDevices[i].get() == device)
            fSent.push_back(Sent{static_cast<int>(i), when, static_cast<uint32_t>(message)});
    }
    return pmNoError;
}

PmError InMemoryMidiSystem::SetFilter(PortMidiStream* stream, int32_t filters)
{
    const std::lock_guard<std::mutex> lock(fMutex);
    Device* device = DeviceOf(stream);
    if (device == nullptr)
        return pmBadPtr;
    device->filter = filters;
    return pmNoError;
}

PmError InMemoryMidiSystem::SetChannelMask(PortMidiStream* stream, int mask)
{
    const std::lock_guard<std::mutex> lock(fMutex);
    Device* device = DeviceOf(stream);
    if (device == nullptr)
        return pmBadPtr;
    device->mask = mask;
    return pmNoError;
}

const char* InMemoryMidiSystem::GetErrorText(PmError error)
{
    // Errors not listed here fall through to the default text.
    switch (error)
    {
        case pmHostError:
            return "Host error";
        case pmBadPtr:
            return "Bad pointer";
        case pmInternalError:
            return "Internal PortMidi Error";
        default:
            return "Illegal error number";
    }
}

PmTimestamp InMemoryMidiSystem::Time()
{
    // Without the lock, as PortTime's clock: the audio thread reads it.
    if (!fRealTime)
        return fTime;
    // Milliseconds since construction: 1.5 s after it, Time answers 1500.
    return static_cast<PmTimestamp>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - fStart).count());
}
