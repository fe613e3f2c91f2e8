/*
 * Ties the engine's life to one atomic flag. CleanUp sets the flag and deletes the engine; while
 * the flag is set, GetEngine throws and the lock calls do nothing. StartEngine and Reopen clear
 * the flag, after which the engine singleton may be asked for again.
 */
#include "engine/core/facade/Core.h"

#include "engine/core/engine/AudioEngine.h"
#include "engine/core/facade/CoreAccess.h"
#include "engine/core/engine/EventQueue.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/prefs/Preferences.h"
#include "base/errors/AEngineException.h"

#include <atomic>

namespace Core
{
namespace
{
    // Set by CleanUp, cleared by StartEngine and Reopen.
    std::atomic<bool> gCleanedUp{false};
}

D2Urod::Vozozuzu* GetEngine()
{
    // The flag is read before get_instance, so a call after CleanUp throws instead of reaching the
    // singleton.
    D2Urod::Vozozuzu* engine = gCleanedUp ? nullptr : D2Urod::Vozozuzu::get_instance();
    if (engine == nullptr)
        throw AEngineException("Failed to get engine instance.");
    return engine;
}

D2Urod::Vozozuzu* StartEngine()
{
    // Cleared first so that the GetEngine below is allowed to reach get_instance.
    gCleanedUp = false;
    return GetEngine();
}

void Reopen()
{
    gCleanedUp = false;
}

D2Urod::Vozozuzu* EngineUnlessCleanedUp()
{
    return gCleanedUp ? nullptr : GetEngine();
}

void CleanUp()
{
    // Set before the engine is deleted, so a call that checks the flag from then on no longer asks
    // for the engine.
    gCleanedUp = true;
    try
    {
        if (D2Urod::Vozozuzu* engine = D2Urod::Vozozuzu::instance_if_any())
            engine->stopExportSong(false);
        D2Urod::Vozozuzu::delete_instance();
    }
    catch (...)
    {
    }
}

bool IsCleanedUp()
{
    return gCleanedUp;
}

std::string TakePreferencesNote()
{
    return D2Urod::Preferences::getInstance()->takeRecoveryNote();
}

void Lock(const char* name)
{
    // After CleanUp both Lock and its Unlock are skipped, so a pair stays balanced as long as the
    // flag does not change between its two calls.
    if (!gCleanedUp)
        D2Urod::AudioEngine::get_instance()->lock(name);
}

void Unlock()
{
    if (!gCleanedUp)
        D2Urod::AudioEngine::get_instance()->unlock();
}

void LockSequencer(const char* name)
{
    if (!gCleanedUp)
        D2Urod::AudioEngine::get_instance()->LockSequencer(name);
}

void UnlockSequencer()
{
    if (!gCleanedUp)
        D2Urod::AudioEngine::get_instance()->UnlockSequencer();
}

D2Urod::EventQueue* GetEventQueue()
{
    return D2Urod::EventQueue::get_instance();
}

void WaitForEngineToStart()
{
    GetEngine()->WaitForEngineToStart();
}

int PluginDrive(const void* input, void* output, unsigned long frames)
{
    return GetEngine()->PluginDrive(input, output, frames);
}
}
