// The LADSPA face of AFooLimiter: "foo_limiter", a stereo lookahead limiter.
#include "AFooLimiter.h"

#include <ladspa.h>

#include <new>

namespace
{
    // Port indices, in the order the host sees them. kPortKinds, kPortNames and kPortHints are
    // indexed by these values entry for entry, and kPortCount sizes all three arrays and the
    // instance's pointer table.
    enum Port : unsigned long
    {
        kInputGain = 0,
        kMaxLevel,
        kReleaseTime,
        kReleaseShape,
        kInputL,
        kInputR,
        kOutputL,
        kOutputR,
        kLatency,
        kPortCount
    };

    // There are four control inputs and two audio inputs, then two audio outputs, then one control
    // output that reports the latency to the host.
    const LADSPA_PortDescriptor kPortKinds[kPortCount] = {
        LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL,
        LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL,
        LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL,
        LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL,
        LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,
        LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,
        LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO,
        LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO,
        LADSPA_PORT_OUTPUT | LADSPA_PORT_CONTROL,
    };

    // Host-facing names, one per port in Port order.
    const char* const kPortNames[kPortCount] = {
        "Input gain (dB)", "Max level (dB)", "Release time (s)", "Linear/log release",
        "Input L", "Input R", "Output L", "Output R", "latency",
    };

    // A hint with both flags makes the host keep the value between the lower and upper numbers of
    // its entry.
    constexpr LADSPA_PortRangeHintDescriptor kBounded = LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE;

    // Input gain runs from -20 to 20 dB and max level from -30 to 0 dB, both defaulting to 0.
    // Release time runs from 0.01 to 2 s and shape from 0 to 1. The audio ports and the latency
    // output carry no range.
    const LADSPA_PortRangeHint kPortHints[kPortCount] = {
        {kBounded | LADSPA_HINT_DEFAULT_0, -20.0f, 20.0f},
        {kBounded | LADSPA_HINT_DEFAULT_0, -30.0f, 0.0f},
        {kBounded | LADSPA_HINT_DEFAULT_LOW, 0.01f, 2.0f},
        {kBounded | LADSPA_HINT_DEFAULT_MIDDLE, 0.0f, 1.0f},
        {0, 0.0f, 0.0f},
        {0, 0.0f, 0.0f},
        {0, 0.0f, 0.0f},
        {0, 0.0f, 0.0f},
        {0, 0.0f, 0.0f},
    };

    // One plugin instance: its limiter plus the buffers the host has connected. The pointers start
    // null, so Run can tell which ports are not connected yet.
    struct Instance
    {
        explicit Instance(unsigned long sampleRate) : limiter(sampleRate) {}
        AFooLimiter limiter;
        LADSPA_Data* ports[kPortCount] = {};
    };

    // With the nothrow form, a failed allocation gives the host a null handle instead of an
    // exception thrown through the C interface. A zero rate is passed on, and AFooLimiter falls
    // back to 44100 Hz.
    LADSPA_Handle Instantiate(const LADSPA_Descriptor*, unsigned long sampleRate)
    {
        return new (std::nothrow) Instance(sampleRate);
    }

    // Port numbers outside the table are ignored rather than written past its end.
    void ConnectPort(LADSPA_Handle handle, unsigned long port, LADSPA_Data* location)
    {
        if (port < kPortCount)
            static_cast<Instance*>(handle)->ports[port] = location;
    }

    // Each activation starts from silence with no gain reduction, and the input gain is taken
    // afresh at the next block.
    void Activate(LADSPA_Handle handle)
    {
        static_cast<Instance*>(handle)->limiter.Reset();
    }

    // The controls are copied in at every block, so a change takes effect at the block's start.
    // The input gain is then smoothed frame by frame inside Process.
    void Run(LADSPA_Handle handle, unsigned long frames)
    {
        auto* instance = static_cast<Instance*>(handle);
        LADSPA_Data** ports = instance->ports;
        AFooLimiter& limiter = instance->limiter;
        if (ports[kInputGain] != nullptr)
            limiter.SetInputGainDb(*ports[kInputGain]);
        if (ports[kMaxLevel] != nullptr)
            limiter.SetCeilingDb(*ports[kMaxLevel]);
        if (ports[kReleaseTime] != nullptr)
            limiter.SetReleaseTime(*ports[kReleaseTime]);
        if (ports[kReleaseShape] != nullptr)
            limiter.SetReleaseShape(*ports[kReleaseShape]);
        // The latency is reported even when no audio is connected. At 44100 Hz the window is
        // lround(0.002 × 44100) + 1 = 89 frames, so the latency is 88.
        if (ports[kLatency] != nullptr)
            *ports[kLatency] = static_cast<LADSPA_Data>(limiter.Latency());
        // If any audio port is unconnected, the whole block is skipped and the output buffers are
        // left as they were.
        if (ports[kInputL] == nullptr || ports[kInputR] == nullptr || ports[kOutputL] == nullptr
            || ports[kOutputR] == nullptr)
            return;
        limiter.Process(ports[kInputL], ports[kInputR], ports[kOutputL], ports[kOutputR], frames);
    }

    void Cleanup(LADSPA_Handle handle)
    {
        delete static_cast<Instance*>(handle);
    }

    // Hard real-time capability is declared because Run neither allocates nor locks. Only the
    // plain run callback is given, with no run_adding or deactivate.
    const LADSPA_Descriptor kDescriptor = {
        4471,                               // UniqueID
        "foo_limiter",                      // Label
        LADSPA_PROPERTY_HARD_RT_CAPABLE,    // Properties
        "Foo Lookahead Limiter",            // Name
        "Tandor Virazov",                   // Maker
        "GPL-3.0-or-later",                 // Copyright
        kPortCount,
        kPortKinds,
        kPortNames,
        kPortHints,
        nullptr,                            // ImplementationData
        Instantiate,
        ConnectPort,
        Activate,
        Run,
        nullptr,                            // run_adding
        nullptr,                            // set_run_adding_gain
        nullptr,                            // deactivate
        Cleanup,
    };
}

// The host asks for index 0, 1, … until it gets null, and this library offers a single plugin.
extern "C" __attribute__((visibility("default"))) const LADSPA_Descriptor* ladspa_descriptor(unsigned long index)
{
    return index == 0 ? &kDescriptor : nullptr;
}
