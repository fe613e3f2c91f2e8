#pragma once

#include <portmidi.h>

#include <functional>
#include <string>
#include <vector>

// The MIDI devices of one direction as the MIDI system lists them, and opening one by the name
// the settings keep: "none", "default" or a device's own name. MIDI input and output share it.
class AMidiDevices
{
public:
    enum Direction
    {
        kInputs,
        kOutputs
    };

    // The devices of that direction, in the system's order.
    static std::vector<const PmDeviceInfo*> List(Direction direction);
    // The first device of that direction with that name, or -1.
    static PmDeviceID Find(Direction direction, const std::string& name);
    // "none" answers 1 and opens nothing; "default" answers openDefault(); a listed name answers
    // openDevice(its id); any other name prints "Warning: <what> "<name>" unavailable." and
    // answers -1.
    static int OpenNamed(Direction direction, const std::string& name, const std::string& what,
                         const std::function<int()>& openDefault, const std::function<int(PmDeviceID)>& openDevice);
};
