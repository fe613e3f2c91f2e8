/*
 * Forwards each AMidiSystem call straight to the matching PortMidi or PortTime function and
 * returns its result unchanged, keeping no state of its own.
 */
#include "firmware/midi/APortMidiSystem.h"

#include <porttime.h>

PmError APortMidiSystem::Initialize()
{
    return Pm_Initialize();
}

PmError APortMidiSystem::Terminate()
{
    return Pm_Terminate();
}

int APortMidiSystem::CountDevices()
{
    return Pm_CountDevices();
}

const PmDeviceInfo* APortMidiSystem::GetDeviceInfo(PmDeviceID device)
{
    return Pm_GetDeviceInfo(device);
}

PmDeviceID APortMidiSystem::GetDefaultInputDeviceID()
{
    return Pm_GetDefaultInputDeviceID();
}

PmDeviceID APortMidiSystem::GetDefaultOutputDeviceID()
{
    return Pm_GetDefaultOutputDeviceID();
}

PmError APortMidiSystem::OpenInput(PortMidiStream** stream, PmDeviceID device, int32_t bufferSize)
{
    // With a null time procedure, PortMidi stamps input with PortTime's millisecond clock, so
    // PortTime must be running.
    return Pm_OpenInput(stream, device, nullptr, bufferSize, nullptr, nullptr);
}

PmError APortMidiSystem::OpenOutput(PortMidiStream** stream, PmDeviceID device, int32_t bufferSize, int32_t latency)
{
    // The latency is in milliseconds; with 0, PortMidi ignores time stamps and sends each message
    // at once.
    return Pm_OpenOutput(stream, device, nullptr, bufferSize, nullptr, nullptr, latency);
}

PmError APortMidiSystem::Close(PortMidiStream* stream)
{
    return Pm_Close(stream);
}

int APortMidiSystem::Read(PortMidiStream* stream, PmEvent* buffer, int32_t length)
{
    // Returns the count of events read, or a negative PmError, as Pm_Read gives it.
    return Pm_Read(stream, buffer, length);
}

PmError APortMidiSystem::WriteShort(PortMidiStream* stream, PmTimestamp when, PmMessage message)
{
    return Pm_WriteShort(stream, when, message);
}

PmError APortMidiSystem::SetFilter(PortMidiStream* stream, int32_t filters)
{
    return Pm_SetFilter(stream, filters);
}

PmError APortMidiSystem::SetChannelMask(PortMidiStream* stream, int mask)
{
    return Pm_SetChannelMask(stream, mask);
}

const char* APortMidiSystem::GetErrorText(PmError error)
{
    return Pm_GetErrorText(error);
}

PmTimestamp APortMidiSystem::Time()
{
    // PortTime's milliseconds since Pt_Start, the same base as the stream time stamps.
    return Pt_Time();
}
