#pragma once

#include <portmidi.h>

// The MIDI system beneath MIDI input and output: the PortMidi and PortTime calls they make,
// behind one interface. The program uses PortMidi itself (APortMidiSystem); a test installs a
// port of its own and everything above it runs unchanged.
//
// Stream pointers are opaque handles of the system that opened them.
class AMidiSystem
{
public:
    virtual ~AMidiSystem();

    virtual PmError Initialize() = 0;
    virtual PmError Terminate() = 0;
    virtual int CountDevices() = 0;
    // Null for a device number that names no device.
    virtual const PmDeviceInfo* GetDeviceInfo(PmDeviceID device) = 0;
    // pmNoDevice when there is none.
    virtual PmDeviceID GetDefaultInputDeviceID() = 0;
    virtual PmDeviceID GetDefaultOutputDeviceID() = 0;
    // Opened without driver information and stamped with PortTime's clock.
    virtual PmError OpenInput(PortMidiStream** stream, PmDeviceID device, int32_t bufferSize) = 0;
    virtual PmError OpenOutput(PortMidiStream** stream, PmDeviceID device, int32_t bufferSize, int32_t latency) = 0;
    virtual PmError Close(PortMidiStream* stream) = 0;
    // The number of events read, or a negative PmError.
    virtual int Read(PortMidiStream* stream, PmEvent* buffer, int32_t length) = 0;
    virtual PmError WriteShort(PortMidiStream* stream, PmTimestamp when, PmMessage message) = 0;
    virtual PmError SetFilter(PortMidiStream* stream, int32_t filters) = 0;
    virtual PmError SetChannelMask(PortMidiStream* stream, int mask) = 0;
    virtual const char* GetErrorText(PmError error) = 0;
    // PortTime's clock in milliseconds, the time base of every MIDI time stamp.
    virtual PmTimestamp Time() = 0;

    // The system in use: PortMidi unless another one is installed.
    static AMidiSystem& Get();
    // Installs `system` (not owned; null goes back to PortMidi) and returns the one it replaces.
    // Install before MIDI input and output open streams, and restore after they closed them.
    static AMidiSystem* Install(AMidiSystem* system);
};
