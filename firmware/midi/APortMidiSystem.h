/*
 * Declares the PortMidi-backed AMidiSystem. Each override forwards a single call and holds no
 * state.
 */
#pragma once

#include "firmware/midi/AMidiSystem.h"

// The MIDI system of the program: PortMidi on ALSA, time stamps from PortTime.
class APortMidiSystem : public AMidiSystem
{
public:
    // PortMidi requires this to succeed before any device or stream call.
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
};
