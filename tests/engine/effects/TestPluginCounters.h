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
