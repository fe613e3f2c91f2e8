// Building the buses from the plug-in list.
#include "engine/effects/Effects.h"

#include "engine/core/realtime/EngineLock.h"
#include "engine/effects/EffectPortTables.h"
#include "engine/effects/LadspaControlPort.h"
#include "engine/effects/LadspaFX.h"

#include <iostream>
#include <mutex>

namespace D2Urod
{
// BusLabel returns four of these (reverb, echo, EQ and compressor) as the labels that
// setupFixedBus compares with each plug-in list entry's m_sLabel.
const char* Effects::kReverbName = "freeverb3";
const char* Effects::kEchoName = "tap_stereo_echo";
const char* Effects::kEqName = "Parametric1";
const char* Effects::kCompressorName = "foo_limiter";
const char* Effects::kReverseEchoName = "tap_reflector";
const char* Effects::kVibratoName = "tap_vibrato";
const char* Effects::kPitchName = "tap_pitch";
const char* Effects::kLowPassFilterName = "lpf";
const char* Effects::kHighPassFilterName = "hpf";
const char* Effects::kDisintegratorName = "disintegrator";
const char* Effects::kChorusLabel = "Chorus1";
const char* Effects::kPhaserName = "Phaser1+LFO";
const char* Effects::kFlangerName = "tap_chorusflanger";
const char* Effects::kMoogLowPassName = "Mvclpf-1";
const char* Effects::kMoogHighPassName = "Mvchpf-1";
const char* Effects::kVinylName = "vynil";
const char* Effects::kOverdriveName = "foverdrive";
const char* Effects::kValveName = "valve";
const char* Effects::kFoldoverName = "foldover";
const char* Effects::kValveRectName = "valveRect";
const char* Effects::kChorusName = "Chorus1 - Based on CSound orchestra by Sean Costello";

namespace
{
    // Indexed by bus number and read only for warning text. Index 2, the extra-effect bus, is
    // filled by setupFreak rather than setupFixedBus.
    const char* const kBusNames[Effects::kBusCount] = {"reverb", "delay", "extra-effect", "equaliser", "compressor"};

    // Only buses 0, 1, 3 and 4 have a label. Bus 2 and any other number give null, so
    // setupFixedBus must be called with one of the four fixed buses.
    const char* BusLabel(int bus)
    {
        switch (bus)
        {
        case 0:
            return Effects::kReverbName;
        case 1:
            return Effects::kEchoName;
        case 3:
            return Effects::kEqName;
        case 4:
            return Effects::kCompressorName;
        default:
            return nullptr;
        }
    }

    // Expects instances[0] to be set. For a pair of one-channel instances, the second one's
    // control inputs are pointed at the first one's values, so one setting drives both sides.
    // Linking comes before activation, so activate takes its restart copies from the shared
    // values.
    void LinkAndActivate(LadspaFX* (&instances)[2])
    {
        if (instances[1] != nullptr)
        {
            for (LadspaControlPort* port : instances[0]->inputControlPorts)
                instances[1]->connectControlPort(port->m_nPortIndex, &port->fControlValue);
        }
        for (LadspaFX* fx : instances)
        {
            if (fx != nullptr)
                fx->activate();
        }
    }
}

void Effects::setupReverb()
{
    getInstance()->setupFixedBus(0);
}

void Effects::setupEcho()
{
    getInstance()->setupFixedBus(1);
}

void Effects::setupEQ()
{
    getInstance()->setupFixedBus(3);
}

void Effects::setupCompressor()
{
    getInstance()->setupFixedBus(4);
}

// Prints at most once per key for the object's lifetime: insert reports false for a key already
// seen. The mutex covers only the set, so the write to std::cerr happens outside it.
void Effects::warnOnce(const std::string& key, const std::string& text)
{
    {
        std::lock_guard<std::mutex> guard(m_warnedMutex);
        if (!m_warned.insert(key).second)
            return;
    }
    std::cerr << text << std::endl;
}

// Fills instances for one list entry. Example: m_nOAPorts 1 makes two loads, and m_nOAPorts 2
// makes one. Loading stops at the first failure, so a failed second load leaves instances[1] null
// and the result still true. Each instance starts disabled at volume 1.0.
bool Effects::loadBus(const LadspaFXInfo& info, LadspaFX* (&instances)[2])
{
    instances[0] = instances[1] = nullptr;
    // With a rate of 0, LadspaFX::load makes no plug-in handle, and such an instance later
    // processes nothing.
    const long sampleRate = static_cast<long>(GetSampleRate());
    // A two-channel plug-in makes one instance, a one-channel plug-in one per side.
    const int channels = info.m_nOAPorts >= 2 ? 1 : 2;
    for (int channel = 0; channel < channels; ++channel)
    {
        LadspaFX* fx = LadspaFX::load(info.m_sFilename, info.m_sLabel, sampleRate);
        if (fx == nullptr)
            break;
        fx->setEnabled(false);
        fx->setVolume(1.0f);
        instances[channel] = fx;
    }
    return instances[0] != nullptr;
}

void Effects::setupFixedBus(int bus)
{
    const std::string label = BusLabel(bus);
    const std::vector<LadspaFXInfo>& list = getPluginList();
    LadspaFX* instances[2] = {nullptr, nullptr};
    bool listed = false;
    // Of several plug-ins with the label, the one listed last is used.
    for (auto info = list.rbegin(); info != list.rend(); ++info)
    {
        if (info->m_sLabel != label)
            continue;
        listed = true;
        // An entry that fails to load does not end the search: the next earlier entry with the
        // same label is tried.
        if (loadBus(*info, instances))
            break;
    }
    // When nothing loaded, installBus is not called. The warning is keyed by label, so each
    // missing label is reported once, whichever of the two reasons applies.
    if (instances[0] == nullptr)
    {
        warnOnce("label:" + label,
                 std::string("LADSPA: ") + (listed ? "the plug-in labelled \"" + label + "\" could not be loaded"
                                                    : "no installed plug-in has the label \"" + label + "\"")
                     + "; the " + kBusNames[bus] + " bus stays empty and passes the sound unchanged.");
        return;
    }
    // Tables are applied to every loaded instance before linking and activation, so the plug-ins
    // start on the table's settings.
    for (LadspaFX* fx : instances)
    {
        if (fx != nullptr)
            EffectPortTables::ApplyBusTable(bus, *fx);
    }
    LinkAndActivate(instances);
    installBus(bus, instances[0], instances[1]);
}

// Picks the first entry whose display name (m_sName) matches, unlike the fixed buses, which take
// the last one by label. Only that one entry is tried. On failure installBus is not called, so bus
// 2 keeps what it had.
void Effects::setupFreak(const std::string& name)
{
    Effects* effects = getInstance();
    const std::vector<LadspaFXInfo>& list = effects->getPluginList();
    const LadspaFXInfo* found = nullptr;
    for (const LadspaFXInfo& info : list)
    {
        if (info.m_sName == name)
        {
            found = &info;
            break;
        }
    }
    LadspaFX* instances[2] = {nullptr, nullptr};
    if (found == nullptr || !effects->loadBus(*found, instances))
    {
        // The "name:" prefix keeps these keys apart from setupFixedBus's "label:" keys in the one
        // warned set.
        effects->warnOnce("name:" + name, std::string("LADSPA: ")
                                     + (found != nullptr ? "the plug-in \"" + name + "\" could not be loaded"
                                                         : "no installed plug-in is named \"" + name + "\"")
                                     + "; the extra-effect bus keeps its current effect.");
        return;
    }
    for (LadspaFX* fx : instances)
    {
        if (fx != nullptr)
            EffectPortTables::ApplyFreakTable(*fx);
    }
    LinkAndActivate(instances);
    effects->installBus(2, instances[0], instances[1]);
}

// A rate of 0 is ignored. The change runs in three steps. New handles are made outside the engine
// lock, since instantiating may allocate. The handles are then swapped under the lock, and the old
// ones are released after it is dropped.
void Effects::SetSampleRate(unsigned sampleRate)
{
    if (sampleRate == 0)
        return;
    m_nSampleRate = sampleRate;
    struct Move
    {
        LadspaFX* fx;
        LADSPA_Handle handle;
        bool active;
    };
    std::vector<Move> moves;
    for (int bus = 0; bus < kBusCount; ++bus)
    {
        finishFade(bus);
        for (int channel = 0; channel < 2; ++channel)
        {
            LadspaFX* fx = getLadspaFX(bus, channel);
            // Instances already at the rate are skipped. When instantiateAt fails, that instance
            // stays on its old handle and rate.
            if (fx == nullptr || fx->getSampleRate() == static_cast<long>(sampleRate))
                continue;
            // The new handle comes back with its controls connected and activated if the instance
            // is active, so the swap below only has to connect audio.
            LADSPA_Handle handle = fx->instantiateAt(static_cast<long>(sampleRate));
            if (handle != nullptr)
                moves.push_back({fx, handle, fx->isActive()});
        }
    }
    if (moves.empty())
        return;
    {
        EngineLock lock("Effects::SetSampleRate");
        for (Move& move : moves)
            move.handle = move.fx->exchangeHandle(move.handle, static_cast<long>(sampleRate));
    }
    // The saved active flag tells releaseHandle whether the old handle needs deactivating before
    // cleanup.
    for (const Move& move : moves)
        move.fx->releaseHandle(move.handle, move.active);
}

// Gives every active instance a fresh plug-in handle at its own rate, which discards the plug-in's
// internal state. It follows the same make, swap, release steps as SetSampleRate. Inactive
// instances are left alone.
void Effects::RestartBuses()
{
    struct Renewal
    {
        LadspaFX* fx;
        LADSPA_Handle handle;
    };
    std::vector<Renewal> renewals;
    for (int bus = 0; bus < kBusCount; ++bus)
    {
        finishFade(bus);
        for (int channel = 0; channel < 2; ++channel)
        {
            LadspaFX* fx = getLadspaFX(bus, channel);
            if (fx == nullptr || !fx->isActive())
                continue;
            LADSPA_Handle handle = fx->instantiateAt(fx->getSampleRate());
            if (handle != nullptr)
                renewals.push_back({fx, handle});
        }
    }
    if (renewals.empty())
        return;
    {
        EngineLock lock("Effects::RestartBuses");
        for (Renewal& renewal : renewals)
            renewal.handle = renewal.fx->exchangeHandle(renewal.handle, renewal.fx->getSampleRate());
    }
    for (const Renewal& renewal : renewals)
        renewal.fx->releaseHandle(renewal.handle, true);
}
}
