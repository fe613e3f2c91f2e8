#pragma once

#include <string>

// Runs the hardware unit's helper scripts (the USB MIDI gadget and the file share). The desktop
// program has no such scripts and never starts a shell: the runner it uses does nothing. Tests
// put a runner of their own in its place to see which scripts would run.
class ADeviceScriptRunner
{
public:
    static constexpr const char* kStartMidiGadget = "StartMidiGadget";
    static constexpr const char* kStopMidiGadget = "StopMidiGadget";
    static constexpr const char* kStartFileShare = "StartFileShare";
    static constexpr const char* kStopFileShare = "StopFileShare";

    virtual ~ADeviceScriptRunner();
    // Nothing here; the script's outcome is never looked at.
    virtual void Run(const std::string& script);

    // The runner in use (never null); null puts the do-nothing runner back. Not owned.
    static ADeviceScriptRunner& Current();
    static void Use(ADeviceScriptRunner* runner);
};
