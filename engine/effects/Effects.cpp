/*
 * Keeps the engine's five effect buses: a process-wide instance created on first use, the usable
 * LADSPA plug-ins found in the preference folders, and the instances each bus runs. Control
 * threads install instances through setLadspaFX or installBus. Each first ends any pending fade of
 * the bus, then wires and stores the new instances under the engine lock and gives the bus a new
 * stamp. The replaced instances are destroyed after the lock is released. When installBus replaces
 * an enabled bus, the old instances go to a BusCrossfade, and finishFade waits until the audio
 * thread has run it or stopped advancing it.
 */
#include "engine/effects/Effects.h"

#include "engine/core/engine/AGlobals.h"
#include "engine/core/realtime/EngineLock.h"
#include "engine/drivers/AudioOutput.h"
#include "engine/effects/ADynamicLibrary.h"
#include "engine/effects/BusCrossfade.h"
#include "engine/effects/LadspaControlPort.h"
#include "engine/effects/LadspaFX.h"
#include "engine/prefs/Preferences.h"
#include "base/files/ADirectory.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <mutex>
#include <thread>

namespace D2Urod
{
namespace
{
    std::atomic<Effects*> gInstance{nullptr};
    std::mutex gInstanceMutex;
    // Stamps of bus generations, unique across instances of Effects.
    std::atomic<uint64_t> gNextStamp{1};

    const char* const kLockName = "Effects::setLadspaFX";

    // How long a bus swap waits for its fade when the audio thread stops advancing it, at
    // least; longer when the driver's buffers last longer.
    constexpr auto kFadeStallTimeout = std::chrono::milliseconds(50);
    constexpr auto kFadePoll = std::chrono::milliseconds(1);

    // Diagnostic lines for the developer, on standard error as the GUI library's debug
    // logger writes them.
    void DebugLog(const std::string& line)
    {
        std::cerr << line << std::endl;
    }
}

Effects* Effects::getInstance()
{
    // Double-checked: a non-null acquire load returns without locking, and the mutex serialises
    // creation and deleteInstance.
    Effects* effects = gInstance.load(std::memory_order_acquire);
    if (effects != nullptr)
        return effects;
    std::lock_guard<std::mutex> guard(gInstanceMutex);
    effects = gInstance.load(std::memory_order_relaxed);
    if (effects == nullptr)
    {
        effects = new Effects();
        gInstance.store(effects, std::memory_order_release);
    }
    return effects;
}

void Effects::deleteInstance()
{
    std::lock_guard<std::mutex> guard(gInstanceMutex);
    delete gInstance.exchange(nullptr, std::memory_order_acq_rel);
}

Effects::Effects()
{
    // The shared counter starts at 1, so no bus ever holds 0, the value getBusStamp returns for a
    // bad bus number.
    for (auto& stamp : m_nStamp)
        stamp = gNextStamp++;
    getPluginList();
}

Effects::~Effects()
{
    m_pluginList.clear();
    for (int bus = 0; bus < kBusCount; ++bus)
    {
        // Outgoing instances of an unfinished fade are held only by the fade, so they are
        // destroyed here with it.
        if (BusCrossfade* fade = m_pFade[bus])
        {
            delete fade->Outgoing(0);
            delete fade->Outgoing(1);
            delete fade;
            m_pFade[bus] = nullptr;
        }
        for (auto& slot : m_pFX[bus])
            delete slot.exchange(nullptr);
    }
}

std::vector<LadspaFXInfo>& Effects::getPluginList()
{
    // An empty result is not cached; when a scan finds nothing, the next call scans the folders
    // again.
    if (!m_pluginList.empty())
        return m_pluginList;
    for (const std::string& folder : Preferences::getInstance()->getLadspaPath())
        scanFolder(folder);
    return m_pluginList;
}

void Effects::scanFolder(const std::string& folder)
{
    ADirectory directory(folder);
    if (!directory.Exists())
        return;
    const std::string extension = ADynamicLibrary::Extension();
    for (auto entry = directory.FileListBegin(); entry != directory.FileListEnd(); ++entry)
    {
        const std::string& name = entry->Name();
        if (name == "." || name == ".." || name.find(extension) == std::string::npos)
            continue;
        const std::string path = folder + "/" + name;
        std::string reason;
        if (!ADynamicLibrary::IsLoadable(path, &reason))
        {
            DebugLog("Refusing the LADSPA library " + path + ": " + reason);
            continue;
        }
        ADynamicLibrary library(path);
        auto function = reinterpret_cast<LADSPA_Descriptor_Function>(library.resolve("ladspa_descriptor"));
        if (function == nullptr || function(0) == nullptr)
        {
            DebugLog("Error loading the library " + path);
            continue;
        }
        // Descriptors are fetched by index until the function returns null. Null strings become
        // empty, and plug-ins failing isUsable are dropped.
        for (unsigned long i = 0;; ++i)
        {
            const LADSPA_Descriptor* descriptor = function(i);
            if (descriptor == nullptr)
                break;
            LadspaFXInfo info(descriptor->Name != nullptr ? descriptor->Name : "");
            info.m_sFilename = path;
            info.m_sID = std::to_string(descriptor->UniqueID);
            info.m_sLabel = descriptor->Label != nullptr ? descriptor->Label : "";
            info.m_sMaker = descriptor->Maker != nullptr ? descriptor->Maker : "";
            info.m_sCopyright = descriptor->Copyright != nullptr ? descriptor->Copyright : "";
            info.countPorts(*descriptor);
            if (info.isUsable())
                m_pluginList.push_back(info);
        }
    }
}

LadspaFX* Effects::getLadspaFX(int bus, int channel) const
{
    if (bus < 0 || bus >= kBusCount || channel < 0 || channel > 1)
        return nullptr;
    // The acquire load pairs with the release stores made after wiring, so a reader sees the
    // instance already wired.
    return m_pFX[bus][channel].load(std::memory_order_acquire);
}

uint64_t Effects::getBusStamp(int bus) const
{
    if (bus < 0 || bus >= kBusCount)
        return 0;
    return m_nStamp[bus].load(std::memory_order_acquire);
}

unsigned Effects::GetSampleRate() const
{
    // Example: with no rate set, a driver at 48000 gives 48000; with no driver and a preference of
    // 0, the result is 44100.
    const unsigned chosen = m_nSampleRate.load();
    if (chosen > 0)
        return chosen;
    AGlobals* globals = m_pGlobals;
    AudioOutput* output = globals != nullptr ? globals->m_pAudioOutput.load() : nullptr;
    if (output != nullptr && output->getSampleRate() > 0)
        return output->getSampleRate();
    const int preferred = Preferences::getInstance()->m_nSampleRate;
    return preferred > 0 ? static_cast<unsigned>(preferred) : 44100u;
}

void Effects::wire(LadspaFX* fx, int bus, int channel)
{
    if (fx == nullptr)
        return;
    AGlobals* globals = m_pGlobals;
    float* masterL = globals != nullptr ? globals->m_pMainOut_L : nullptr;
    float* masterR = globals != nullptr ? globals->m_pMainOut_R : nullptr;
    // Send buses 0 to 2 read their own buffers. With run-adding, channel 0 adds both outputs to
    // the master pair, and channel 1 adds its single output to the master right. Without it, they
    // write back into their own buffers. Insert buses 3 and 4 process the master output in place,
    // with channel 1 on the master right alone.
    if (bus <= 2 && fx->HasRunAdding())
    {
        // The plug-in adds its output straight into the master output.
        fx->UseRunAdding();
        if (channel == 0)
            fx->connectAudioPorts(fx->m_pBuffer_L, fx->m_pBuffer_R, masterL, masterR);
        else
            fx->connectAudioPorts(fx->m_pBuffer_L, nullptr, masterR, nullptr);
    }
    else if (bus <= 2)
    {
        if (channel == 0)
            fx->connectAudioPorts(fx->m_pBuffer_L, fx->m_pBuffer_R, fx->m_pBuffer_L, fx->m_pBuffer_R);
        else
            fx->connectAudioPorts(fx->m_pBuffer_L, nullptr, fx->m_pBuffer_L, nullptr);
    }
    else if (channel == 0)
        fx->connectAudioPorts(masterL, masterR, masterL, masterR);
    else
        fx->connectAudioPorts(masterR, nullptr, masterR, nullptr);
}

void Effects::setLadspaFX(LadspaFX* fx, int bus, int channel)
{
    if (bus < 0 || bus >= kBusCount || channel < 0 || channel > 1)
    {
        delete fx;
        return;
    }
    // Ending the fade first means no BusCrossfade still refers to the instance being replaced.
    finishFade(bus);
    LadspaFX* previous = nullptr;
    {
        EngineLock lock(kLockName);
        wire(fx, bus, channel);
        previous = m_pFX[bus][channel].load();
        // Reinstalling the same pointer only rewires it, and returning here keeps it from being
        // deleted below.
        if (previous == fx)
            return;
        // Reconnecting each right control to its own fControlValue undoes linkMonoEffects, which
        // pointed them at the left instance's values.
        LadspaFX* right = m_pFX[bus][1].load();
        if (channel == 0 && right != nullptr)
        {
            // The right instance may read the controls of the one leaving.
            for (LadspaControlPort* port : right->inputControlPorts)
                right->connectControlPort(port->m_nPortIndex, &port->fControlValue);
        }
        m_pFX[bus][channel].store(fx, std::memory_order_release);
        m_nStamp[bus] = gNextStamp++;
    }
    // Deleted after the lock is released; once the store was made under the lock, the audio
    // thread's next cycle sees only the new instance.
    delete previous;
}

void Effects::setLadspaFXStereo(LadspaFX* fx, int bus)
{
    if (bus < 0 || bus >= kBusCount)
    {
        delete fx;
        return;
    }
    installBus(bus, fx, nullptr);
}

void Effects::linkMonoEffects(int bus)
{
    Effects* effects = getInstance();
    if (bus < 0 || bus >= kBusCount)
        return;
    LadspaFX* left = effects->getLadspaFX(bus, 0);
    LadspaFX* right = effects->getLadspaFX(bus, 1);
    if (right == nullptr)
    {
        effects->setLadspaFX(nullptr, bus, 1);
        return;
    }
    if (left == nullptr)
        return;
    EngineLock lock(kLockName);
    // Each right control, at the same port index, reads the left instance's value, so one control
    // change drives both channels.
    for (LadspaControlPort* port : left->inputControlPorts)
        right->connectControlPort(port->m_nPortIndex, &port->fControlValue);
}

void Effects::installBus(int bus, LadspaFX* left, LadspaFX* right)
{
    finishFade(bus);
    LadspaFX* outgoing[2] = {nullptr, nullptr};
    BusCrossfade* fade = nullptr;
    {
        EngineLock lock(kLockName);
        outgoing[0] = m_pFX[bus][0].load();
        outgoing[1] = m_pFX[bus][1].load();
        // The new instances inherit the old first instance's enabled state. An empty bus counts as
        // disabled, so the new instances start off and no fade is made.
        const bool enabled = outgoing[0] != nullptr && outgoing[0]->isEnabled();
        wire(left, bus, 0);
        wire(right, bus, 1);
        if (left != nullptr)
        {
            left->setEnabled(enabled);
            if (right != nullptr)
                right->setEnabled(enabled);
        }
        if (enabled && left != nullptr && left->getLadspaHandle() != nullptr)
        {
            // The outgoing instances go on alone on their own buffers until the fade ends.
            for (int channel = 0; channel < 2; ++channel)
            {
                LadspaFX* fx = outgoing[channel];
                if (fx == nullptr)
                    continue;
                // Run-only on their own buffers, so their output no longer reaches the master
                // directly; the fade mixes it in, ramped down.
                fx->useRunOnly();
                if (channel == 0)
                    fx->connectAudioPorts(fx->m_pBuffer_L, fx->m_pBuffer_R, fx->m_pBuffer_L, fx->m_pBuffer_R);
                else
                    fx->connectAudioPorts(fx->m_pBuffer_L, nullptr, fx->m_pBuffer_L, nullptr);
            }
            fade = new BusCrossfade(left, right, outgoing[0], outgoing[1]);
            left->m_pFade = fade;
            if (right != nullptr)
                right->m_pFade = fade;
            m_pFade[bus] = fade;
        }
        m_pFX[bus][0].store(left, std::memory_order_release);
        m_pFX[bus][1].store(right, std::memory_order_release);
        m_nStamp[bus] = gNextStamp++;
    }
    if (fade != nullptr)
        finishFade(bus);
    else
    {
        delete outgoing[0];
        delete outgoing[1];
    }
}

void Effects::finishFade(int bus)
{
    BusCrossfade* fade = m_pFade[bus];
    if (fade == nullptr)
        return;
    // The audio thread advances the fade; when it stops doing so (no audio runs, or the bus
    // went off), the fade is simply cut.
    auto stallTimeout = std::chrono::duration_cast<std::chrono::steady_clock::duration>(kFadeStallTimeout);
    const int bufferFrames = Preferences::getInstance()->m_nBufferSize;
    // Example: 1024-frame buffers at 44100 give 3 × 1024 / 44100 ≈ 70 ms, which exceeds the 50 ms
    // floor; 256 frames at 48000 give 16 ms, so 50 ms holds.
    const auto buffers = std::chrono::duration<double>(3.0 * std::max(bufferFrames, 0) / fade->SampleRate());
    stallTimeout = std::max(stallTimeout, std::chrono::duration_cast<std::chrono::steady_clock::duration>(buffers));
    unsigned lastPosition = fade->Position();
    auto lastProgress = std::chrono::steady_clock::now();
    // The timer restarts whenever the position moves, so a running fade is awaited in full; only a
    // pause longer than the timeout cuts it.
    while (!fade->Done())
    {
        std::this_thread::sleep_for(kFadePoll);
        const unsigned position = fade->Position();
        const auto now = std::chrono::steady_clock::now();
        if (position != lastPosition)
        {
            lastPosition = position;
            lastProgress = now;
        }
        else if (now - lastProgress > stallTimeout)
            break;
    }
    {
        EngineLock lock(kLockName);
        // Cleared under the lock, so the audio thread never calls into the fade after it is
        // deleted; only instances still pointing at this fade are touched.
        for (auto& slot : m_pFX[bus])
        {
            LadspaFX* fx = slot.load();
            if (fx != nullptr && fx->m_pFade == fade)
                fx->m_pFade = nullptr;
        }
        m_pFade[bus] = nullptr;
    }
    delete fade->Outgoing(0);
    delete fade->Outgoing(1);
    delete fade;
}
}
