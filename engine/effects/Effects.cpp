#include "engine/effects/Effects.h"

#include "engine/effects/LadspaFX.h"

#include <atomic>
#include <mutex>

namespace D2Urod
{
namespace
{
    std::atomic<Effects*> gInstance{nullptr};
    std::mutex gInstanceMutex;
}

const char* Effects::kChorusName = "Chorus1";

Effects* Effects::getInstance()
{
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

Effects::~Effects()
{
    for (auto& bus : m_pFX)
    {
        for (LadspaFX*& fx : bus)
        {
            delete fx;
            fx = nullptr;
        }
    }
}

void Effects::setupReverb()
{
}

void Effects::setupEcho()
{
}

void Effects::setupEQ()
{
}

void Effects::setupCompressor()
{
}

void Effects::setupFreak(const std::string&)
{
}

LadspaFX* Effects::getLadspaFX(int bus, int instance) const
{
    if (bus < 0 || bus >= kBusCount || instance < 0 || instance > 1)
        return nullptr;
    return m_pFX[bus][instance];
}
}
