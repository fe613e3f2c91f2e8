// Small LADSPA plug-ins for the host's tests: a stereo gain with hints of every kind and run
// adding, a mono gain without deactivate or run adding, and a two-in, one-out mixer the host
// must not list. Each plug-in counts the calls it gets.
#include "../TestPluginCounters.h"

#include <ladspa.h>

#include <new>

extern "C" {
// One record per descriptor index, matching Instantiate<Index>: 0 is the stereo gain, 1 the mono
// gain and 2 the mixer. Tests read these records through the exported symbol.
__attribute__((visibility("default"))) TestPluginCounters gTestPluginCounters[3];
// When non-null, Activate calls this hook after counting, on the thread that activated the
// plug-in.
__attribute__((visibility("default"))) TestPluginActivateHook gTestPluginOnActivate = nullptr;
}

namespace
{
    // index selects the instance's counter record. ports holds up to 16 connections. runAddingGain
    // starts at 1.0, so until the host sets it, run adding uses the plain control gain.
    struct Instance
    {
        int index;
        LADSPA_Data* ports[16] = {};
        float runAddingGain = 1.0f;
    };

    TestPluginCounters& Counters(LADSPA_Handle handle)
    {
        // Looks up counters through the instance, so a handle must come from one of these
        // Instantiate functions.
        return gTestPluginCounters[static_cast<Instance*>(handle)->index];
    }

    // The index is fixed per descriptor at compile time. The count and sample rate are recorded
    // even when the nothrow allocation returns nullptr, so tests can check the rate the host
    // passed.
    template <int Index>
    LADSPA_Handle Instantiate(const LADSPA_Descriptor*, unsigned long sampleRate)
    {
        auto* instance = new (std::nothrow) Instance{Index};
        ++gTestPluginCounters[Index].instantiate;
        gTestPluginCounters[Index].lastSampleRate = sampleRate;
        return instance;
    }

    void Connect(LADSPA_Handle handle, unsigned long port, LADSPA_Data* data)
    {
        // Port numbers of 16 and above are dropped without effect.
        if (port < 16)
            static_cast<Instance*>(handle)->ports[port] = data;
    }

    // Shared by the stereo and mono descriptors. The mixer has no activate, so its activate count
    // stays at zero.
    void Activate(LADSPA_Handle handle)
    {
        ++Counters(handle).activate;
        if (gTestPluginOnActivate != nullptr)
            gTestPluginOnActivate();
    }

    // Only the stereo descriptor installs this function, so the counter in records 1 and 2 stays
    // at zero.
    void Deactivate(LADSPA_Handle handle)
    {
        ++Counters(handle).deactivate;
    }

    void Cleanup(LADSPA_Handle handle)
    {
        // Counted before the delete, because Counters reads the index from the instance.
        ++Counters(handle).cleanup;
        delete static_cast<Instance*>(handle);
    }

    // The instance keeps the gain for RunAddingStereo, and the counters keep the last value so
    // tests can check what the host set.
    void SetRunAddingGain(LADSPA_Handle handle, LADSPA_Data gain)
    {
        static_cast<Instance*>(handle)->runAddingGain = gain;
        Counters(handle).lastRunAddingGain = gain;
    }

    // Stereo: ports 0 … 7 controls, 8 in L, 9 in R, 10 out L, 11 out R, 12 meter (output).
    enum
    {
        // Gain is port 7, and the rest follow in order: In L 8, In R 9, Out L 10, Out R 11, Meter
        // 12, giving kStereoPorts 13.
        kStereoGain = 7,
        kStereoInL = 8,
        kStereoInR,
        kStereoOutL,
        kStereoOutR,
        kStereoMeter,
        kStereoPorts
    };

    // Reads the gain once per call and writes it to the meter output. With gain 2 and input 1,
    // both outputs are 2 and the meter is 2. Ports 7 to 12 must all be connected before a run.
    void RunStereo(LADSPA_Handle handle, unsigned long frames)
    {
        auto* instance = static_cast<Instance*>(handle);
        ++Counters(handle).run;
        const float gain = *instance->ports[kStereoGain];
        for (unsigned long i = 0; i < frames; ++i)
        {
            instance->ports[kStereoOutL][i] = instance->ports[kStereoInL][i] * gain;
            instance->ports[kStereoOutR][i] = instance->ports[kStereoInR][i] * gain;
        }
        *instance->ports[kStereoMeter] = gain;
    }

    // Adds to the outputs instead of overwriting them, with gain equal to the control times
    // runAddingGain. For example, control 2 with gain 0.5 adds each input once. The meter is not
    // written.
    void RunAddingStereo(LADSPA_Handle handle, unsigned long frames)
    {
        auto* instance = static_cast<Instance*>(handle);
        ++Counters(handle).runAdding;
        const float gain = *instance->ports[kStereoGain] * instance->runAddingGain;
        for (unsigned long i = 0; i < frames; ++i)
        {
            instance->ports[kStereoOutL][i] += instance->ports[kStereoInL][i] * gain;
            instance->ports[kStereoOutR][i] += instance->ports[kStereoInR][i] * gain;
        }
    }

    const LADSPA_PortDescriptor kStereoKinds[kStereoPorts] = {
        LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL,
        LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL,
        LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL,
        LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL,
        LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO, LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,
        LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO, LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO,
        LADSPA_PORT_OUTPUT | LADSPA_PORT_CONTROL,
    };
    const char* const kStereoNames[kStereoPorts] = {
        "Middle", "Low", "Toggle", "Integer", "Rate", "Unbounded", "Hundred", "Gain",
        "In L", "In R", "Out L", "Out R", "Meter",
    };
    constexpr LADSPA_PortRangeHintDescriptor kBounded = LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE;
    // One row per port in the order above. Rate carries LADSPA_HINT_SAMPLE_RATE, so under the
    // LADSPA rules its 0 to 0.5 bounds are multiples of the sample rate. Unbounded has no hints at
    // all, and Hundred has a default but no bounds.
    const LADSPA_PortRangeHint kStereoHints[kStereoPorts] = {
        {kBounded | LADSPA_HINT_DEFAULT_MIDDLE, -12.0f, 12.0f},
        {kBounded | LADSPA_HINT_DEFAULT_LOW, -12.0f, 12.0f},
        {kBounded | LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_MAXIMUM, 0.0f, 10.0f},
        {kBounded | LADSPA_HINT_INTEGER | LADSPA_HINT_DEFAULT_HIGH, 1.0f, 30.0f},
        {kBounded | LADSPA_HINT_SAMPLE_RATE | LADSPA_HINT_LOGARITHMIC | LADSPA_HINT_DEFAULT_440, 0.0f, 0.5f},
        {0, 0.0f, 0.0f},
        {LADSPA_HINT_DEFAULT_100, 0.0f, 0.0f},
        {kBounded | LADSPA_HINT_DEFAULT_1, 0.0f, 4.0f},
        {0, 0.0f, 0.0f},
        {0, 0.0f, 0.0f},
        {0, 0.0f, 0.0f},
        {0, 0.0f, 0.0f},
        {LADSPA_HINT_BOUNDED_BELOW | LADSPA_HINT_BOUNDED_ABOVE, -1.0f, 5.0f},
    };

    // Mono: 0 gain, 1 in, 2 out.
    void RunMono(LADSPA_Handle handle, unsigned long frames)
    {
        // Ports 0 gain, 1 input and 2 output, all of which must be connected. It counts runs in
        // record 1.
        auto* instance = static_cast<Instance*>(handle);
        ++Counters(handle).run;
        const float gain = *instance->ports[0];
        for (unsigned long i = 0; i < frames; ++i)
            instance->ports[2][i] = instance->ports[1][i] * gain;
    }

    const LADSPA_PortDescriptor kMonoKinds[3] = {
        LADSPA_PORT_INPUT | LADSPA_PORT_CONTROL, LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,
        LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO,
    };
    const char* const kMonoNames[3] = {"Gain", "Input", "Output"};
    const LADSPA_PortRangeHint kMonoHints[3] = {{kBounded | LADSPA_HINT_DEFAULT_1, 0.0f, 4.0f}, {0, 0, 0}, {0, 0, 0}};

    // Two in, one out: 0 in, 1 in, 2 out.
    void RunMixer(LADSPA_Handle handle, unsigned long frames)
    {
        // Outputs the sample-by-sample sum of the two inputs and counts its runs in record 2, even
        // though it has no controls.
        auto* instance = static_cast<Instance*>(handle);
        ++Counters(handle).run;
        for (unsigned long i = 0; i < frames; ++i)
            instance->ports[2][i] = instance->ports[0][i] + instance->ports[1][i];
    }

    const LADSPA_PortDescriptor kMixerKinds[3] = {
        LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO, LADSPA_PORT_INPUT | LADSPA_PORT_AUDIO,
        LADSPA_PORT_OUTPUT | LADSPA_PORT_AUDIO,
    };
    const char* const kMixerNames[3] = {"A", "B", "Sum"};
    const LADSPA_PortRangeHint kMixerHints[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

    const LADSPA_Descriptor kDescriptors[3] = {
        {9001, "test_stereo", 0, "Test Stereo Gain", "Tests", "None", kStereoPorts, kStereoKinds, kStereoNames,
         kStereoHints, nullptr, Instantiate<0>, Connect, Activate, RunStereo, RunAddingStereo, SetRunAddingGain,
         Deactivate, Cleanup},
        {9002, "test_mono", 0, "Test Mono Gain", "Tests", "None", 3, kMonoKinds, kMonoNames, kMonoHints, nullptr,
         Instantiate<1>, Connect, Activate, RunMono, nullptr, nullptr, nullptr, Cleanup},
        {9003, "test_mixer", 0, "Test Mixer", "Tests", "None", 3, kMixerKinds, kMixerNames, kMixerHints, nullptr,
         Instantiate<2>, Connect, nullptr, RunMixer, nullptr, nullptr, nullptr, Cleanup},
    };
}

// Indexes 0 to 2 give the three descriptors. Any other index gives nullptr, which under LADSPA
// ends a host's enumeration.
extern "C" __attribute__((visibility("default"))) const LADSPA_Descriptor* ladspa_descriptor(unsigned long index)
{
    return index < 3 ? &kDescriptors[index] : nullptr;
}
