#pragma once

#include "engine/core/engine/Object.h"
#include "engine/effects/LadspaFXInfo.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace D2Urod
{
    class AGlobals;
    class BusCrossfade;
    class LadspaFX;

    // The five effect buses: 0 reverb, 1 delay and 2 the extra effect are send buses fed by
    // the sampler; 3 equaliser and 4 compressor process the master output in place. Each bus
    // holds a first instance and, for a one-channel plug-in, a second one for the right
    // channel whose controls follow the first's.
    //
    // Buses are built and replaced on control threads. A bus is swapped, and its instances'
    // ports rewired, only under the engine lock, which the audio thread holds for a whole
    // cycle; a bus whose plug-in changes while it is enabled crossfades from the old
    // instances to the new ones. The plug-ins run at the engine's sample rate.
    class Effects : public Object
    {
    public:
        static constexpr int kBusCount = 5;

        // Plug-in labels of the buses and of the extra effects with their own settings.
        static const char* kReverbName;
        static const char* kEchoName;
        static const char* kEqName;
        static const char* kCompressorName;
        static const char* kReverseEchoName;
        static const char* kVibratoName;
        static const char* kPitchName;
        static const char* kLowPassFilterName;
        static const char* kHighPassFilterName;
        static const char* kDisintegratorName;
        static const char* kChorusLabel;
        static const char* kPhaserName;
        static const char* kFlangerName;
        static const char* kMoogLowPassName;
        static const char* kMoogHighPassName;
        static const char* kVinylName;
        static const char* kOverdriveName;
        static const char* kValveName;
        static const char* kFoldoverName;
        static const char* kValveRectName;
        // The descriptor name of the plug-in labelled kChorusLabel: the extra effect the
        // engine starts with.
        static const char* kChorusName;

        // The one instance, created on first use (which scans the plug-in folders).
        static Effects* getInstance();
        static void deleteInstance();

        ~Effects() override;

        Effects(const Effects&) = delete;
        Effects& operator=(const Effects&) = delete;

        // The engine state, whose master output the insert buses and run-adding sends use.
        void SetGlobals(AGlobals* globals) { m_pGlobals = globals; }

        // Every usable plug-in of the plug-in folders, scanned on the first call that finds
        // the list empty.
        std::vector<LadspaFXInfo>& getPluginList();

        // The instance of bus 0 to 4, channel 0 (main) or 1 (right channel of a
        // one-channel plug-in); null when absent.
        LadspaFX* getLadspaFX(int bus, int channel) const;
        // Wires `fx` (may be null) for its bus and channel and installs it, destroying the
        // previous occupant.
        void setLadspaFX(LadspaFX* fx, int bus, int channel);
        // Installs a two-channel `fx` alone on the bus.
        void setLadspaFXStereo(LadspaFX* fx, int bus);
        // The second instance of a one-channel bus reads the first's controls.
        static void linkMonoEffects(int bus);

        static void setupReverb();
        static void setupEcho();
        static void setupEQ();
        static void setupCompressor();
        // Builds bus 2 from the first plug-in whose descriptor name is `name`; without one,
        // bus 2 keeps what it has.
        static void setupFreak(const std::string& name);

        // The rate plug-ins are made at: the one last given to SetSampleRate, else the audio
        // driver's, else the engine preferences'.
        unsigned GetSampleRate() const;
        // Moves every instance to the rate (their controls, ports and state of enabling
        // kept). Call from a control thread whenever the audio driver's rate is set.
        void SetSampleRate(unsigned sampleRate);
        // Starts every active instance afresh (its state cleared, its controls, ports and
        // enabling kept): a new handle is made and activated beside the running one, only
        // exchanged under the engine lock, and the old one released afterwards. Control
        // thread; never call it holding the engine lock, or the set-up happens under it.
        void RestartBuses();

        // Changes whenever the instances of the bus are replaced.
        uint64_t getBusStamp(int bus) const;

    private:
        Effects();

        // Loads the instances for one listed plug-in at the engine's rate: one for a
        // two-channel plug-in, two for a one-channel one (the second linked to the first).
        // False when the first cannot be loaded.
        bool loadBus(const LadspaFXInfo& info, LadspaFX* (&instances)[2]);
        // Swaps both instances of a bus, crossfading when the bus is enabled, and destroys
        // the old ones. The new instances take over the enabled state of the old.
        void installBus(int bus, LadspaFX* left, LadspaFX* right);
        // Connects an instance's audio ports for its place; caller holds the engine lock.
        void wire(LadspaFX* fx, int bus, int channel);
        // Waits (bounded) for a running fade of the bus to end, then removes it and destroys
        // the outgoing instances.
        void finishFade(int bus);
        // Builds bus 0, 1, 3 or 4 from the plug-in with the bus's label.
        void setupFixedBus(int bus);
        void scanFolder(const std::string& folder);
        // A missing plug-in is reported once, however often its bus is built.
        void warnOnce(const std::string& key, const std::string& text);

        AGlobals* m_pGlobals = nullptr;
        std::atomic<LadspaFX*> m_pFX[kBusCount][2] = {};
        BusCrossfade* m_pFade[kBusCount] = {};
        std::atomic<uint64_t> m_nStamp[kBusCount] = {};
        std::vector<LadspaFXInfo> m_pluginList;
        std::atomic<unsigned> m_nSampleRate{0};
        std::mutex m_warnedMutex;
        std::set<std::string> m_warned;
    };
}
