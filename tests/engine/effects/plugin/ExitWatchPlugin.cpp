// A LADSPA plug-in that watches its library's exit-time teardown: a stereo pass-through
// labelled as the equaliser bus's plug-in. When the process exits, the library's static
// destructor marks it gone and lingers a while, as a real plug-in library freeing its
// descriptors would leave them gone; a host that still connects or runs an instance after
// that ends the process at once with kUsedAfterTeardown.
#include <ladspa.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>

namespace
{
    constexpr int kUsedAfterTeardown = 86;

    std::atomic<bool> gTornDown{false};

    struct Teardown
    {
        ~Teardown()
        {
            gTornDown = true;
            // Long enough for a running audio thread to come by many times.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    } gTeardown;

    void CheckAlive()
    {
        if (gTornDown)
            _exit(kUsedAfterTeardown);
    }

    struct Instance
    {
        LADSPA_Data* ports[4] = {};
    };

    LADSPA_Handle Instantiate(const LADSPA_Descriptor*, unsigned long)
    {
        return new (std::nothrow) Instance();
    }

    void Connect(LADSPA_Handle handle, unsigned long port, LADSPA_Data* data)
    {
        CheckAlive();
        if (port < 4)
            static_cast<Instance*>(handle)->ports[port] = data;
    }

    void Run(LADSPA_Handle handle, unsigned long frames)
    {
        CheckAlive();
        auto* instance = static_cast<Instance*>(handle);
        for (unsigned long i = 0; i < frames; ++i)
        {
            instance->ports[2][i] = instance->ports[0][i];
            instance->ports[3][i] = instance->ports[1][i];
        }
    }

    void Cleanup(LADSPA_Handle handle)
    {
        delete static_cast<Instance*>(handle);
    }

    const LADSPA_PortDescriptor kKinds[4] = {
        LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO, LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,
        LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO, LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO};
    const char* const kNames[4] = {"In L", "In R", "Out L", "Out R"};
    const LADSPA_PortRangeHint kHints[4] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

    const LADSPA_Descriptor kDescriptor = {9101, "Parametric1", 0, "Exit Watch", "Tests", "None", 4, kKinds, kNames,
                                           kHints, nullptr, Instantiate, Connect, nullptr, Run, nullptr, nullptr,
                                           nullptr, Cleanup};
}

extern "C" __attribute__((visibility("default"))) const LADSPA_Descriptor* ladspa_descriptor(unsigned long index)
{
    return index == 0 ? &kDescriptor : nullptr;
}
