#pragma once

// What the test plug-ins count, one entry per descriptor index; the library exports an array
// of three as "gTestPluginCounters".
extern "C" {
struct TestPluginCounters
{
    int instantiate;
    int activate;
    int deactivate;
    int run;
    int runAdding;
    int cleanup;
    float lastRunAddingGain;
    unsigned long lastSampleRate;
};
}

// Called by every activation of a test plug-in, on the activating thread, while set; the
// library exports it as "gTestPluginOnActivate".
extern "C" {
typedef void (*TestPluginActivateHook)();
}
