/*
 * Looks up the MIDI system's devices of one direction and turns a settings name into an open call.
 * List and Find walk every device index in order, and OpenNamed picks one of the two callbacks it
 * is given.
 */
#include "firmware/midi/AMidiDevices.h"

#include "firmware/midi/AMidiSystem.h"

#include <iostream>

namespace
{
    // A device counts for a direction only when its record exists and that direction's flag is
    // exactly 1.
    bool OfDirection(const PmDeviceInfo* info, AMidiDevices::Direction direction)
    {
        return info != nullptr && (direction == AMidiDevices::kInputs ? info->input : info->output) == 1;
    }
}

std::vector<const PmDeviceInfo*> AMidiDevices::List(Direction direction)
{
    AMidiSystem& system = AMidiSystem::Get();
    std::vector<const PmDeviceInfo*> devices;
    const int count = system.CountDevices();
    for (int device = 0; device < count; ++device)
    {
        const PmDeviceInfo* info = system.GetDeviceInfo(device);
        if (OfDirection(info, direction))
            devices.push_back(info);
    }
    return devices;
}

// The id returned is the device's index in the system's list; -1 when no device of that direction
// has the name.
PmDeviceID AMidiDevices::Find(Direction direction, const std::string& name)
{
    AMidiSystem& system = AMidiSystem::Get();
    const int count = system.CountDevices();
    for (int device = 0; device < count; ++device)
    {
        const PmDeviceInfo* info = system.GetDeviceInfo(device);
        if (OfDirection(info, direction) && info->name != nullptr && name == info->name)
            return device;
    }
    return -1;
}

int AMidiDevices::OpenNamed(Direction direction, const std::string& name, const std::string& what,
                            const std::function<int()>& openDefault, const std::function<int(PmDeviceID)>& openDevice)
{
    // The keywords are checked before any device name, so they always win over a device called the
    // same.
    if (name == "none")
        return 1;
    if (name == "default")
        return openDefault();
    const PmDeviceID device = Find(direction, name);
    if (device >= 0)
        return openDevice(device);
    std::cout << "Warning: " << what << " \"" << name << "\" unavailable." << std::endl;
    return -1;
}
