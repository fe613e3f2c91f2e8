#include "firmware/modes/system/ASystemSettings.h"

std::string ASystemSettings::MidiInputDevice() const
{
    const std::lock_guard<std::mutex> lock(fNameMutex);
    return fMidiInputDevice;
}

std::string ASystemSettings::MidiOutputDevice() const
{
    const std::lock_guard<std::mutex> lock(fNameMutex);
    return fMidiOutputDevice;
}

void ASystemSettings::SetMidiInputDeviceName(const std::string& name)
{
    const std::lock_guard<std::mutex> lock(fNameMutex);
    fMidiInputDevice = name;
}

void ASystemSettings::SetMidiOutputDeviceName(const std::string& name)
{
    const std::lock_guard<std::mutex> lock(fNameMutex);
    fMidiOutputDevice = name;
}
