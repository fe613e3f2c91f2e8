/*
 * Process-wide engine object, built on first use with double-checked locking. It owns the Sampler
 * and tears down the Effects and Sequencer singletons. It also guards a recursive pthread mutex
 * that keeps the audio cycle and other threads apart. Each lock records the holder's name in a
 * fixed buffer under its own std::mutex, for the waiting messages and IsLockedBy. A thread-local
 * flag, set by AudioThreadScope, marks the audio thread.
 */
#include "engine/core/AudioEngine.h"

#include "engine/sampler/Sampler.h"
#include "engine/core/Sequencer.h"
#include "engine/effects/Effects.h"

#include <cstdio>
#include <cstring>

namespace D2Urod
{
namespace
{
    std::atomic<AudioEngine*> gInstance{nullptr};
    std::mutex gInstanceMutex;
    thread_local bool tAudioThread = false;
}

AudioEngine* AudioEngine::get_instance()
{
    // The acquire load pairs with the release store below, so a thread that sees a non-null engine
    // also sees it fully constructed.
    AudioEngine* engine = gInstance.load(std::memory_order_acquire);
    if (engine != nullptr)
        return engine;
    std::lock_guard<std::mutex> guard(gInstanceMutex);
    engine = gInstance.load(std::memory_order_relaxed);
    if (engine == nullptr)
    {
        engine = new AudioEngine();
        gInstance.store(engine, std::memory_order_release);
        // Made after the instance is known, as the engine's parts may ask for it.
        Sequencer::getInstance();
    }
    return engine;
}

void AudioEngine::delete_instance()
{
    std::lock_guard<std::mutex> guard(gInstanceMutex);
    AudioEngine* engine = gInstance.load(std::memory_order_acquire);
    if (engine == nullptr)
        return;
    delete engine;
    gInstance.store(nullptr, std::memory_order_release);
}

AudioEngine::AudioEngine()
{
    m_sLocker[0] = '\0';
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Recursive: a thread that holds the lock may take it again and must unlock as often.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_engineMutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

AudioEngine::~AudioEngine()
{
    Effects::deleteInstance();
    Sequencer::deleteInstance();
    delete m_pSampler.exchange(nullptr);
    pthread_mutex_destroy(&m_engineMutex);
}

void AudioEngine::lock(const char* name)
{
    if (pthread_mutex_trylock(&m_engineMutex) != 0)
    {
        // Only threads other than the audio thread print while they wait.
        const bool report = !tAudioThread;
        if (report)
        {
            const std::string holder = LockerName();
            std::printf("trylock != 0. Lock in %s. Sought by %s. I'll wait for the mutex.\n", holder.c_str(),
                        name != nullptr ? name : "");
            std::fflush(stdout);
        }
        pthread_mutex_lock(&m_engineMutex);
        if (report)
        {
            const std::string holder = LockerName();
            std::printf("Received the lock from %s\n", holder.c_str());
            std::fflush(stdout);
        }
    }
    // The name is recorded after the mutex is held, so it always names the current holder.
    SetLockerName(name);
}

bool AudioEngine::try_lock(const char* name)
{
    if (pthread_mutex_trylock(&m_engineMutex) != 0)
        return false;
    SetLockerName(name);
    return true;
}

void AudioEngine::unlock()
{
    // Cleared before the unlock, so the next holder's name cannot be wiped after it has been
    // written.
    SetLockerName("");
    pthread_mutex_unlock(&m_engineMutex);
}

bool AudioEngine::IsLockedBy(const char* name)
{
    std::lock_guard<std::mutex> guard(m_lockerMutex);
    return name != nullptr && std::strcmp(m_sLocker, name) == 0;
}

std::string AudioEngine::LockerName()
{
    std::lock_guard<std::mutex> guard(m_lockerMutex);
    return std::string(m_sLocker);
}

void AudioEngine::SetLockerName(const char* name)
{
    std::lock_guard<std::mutex> guard(m_lockerMutex);
    // Longer names are cut to kLockerNameSize - 1 characters and always terminated.
    std::strncpy(m_sLocker, name != nullptr ? name : "", kLockerNameSize - 1);
    m_sLocker[kLockerNameSize - 1] = '\0';
}

Sampler* AudioEngine::get_sampler()
{
    Sampler* sampler = m_pSampler.load(std::memory_order_acquire);
    if (sampler != nullptr)
        return sampler;
    std::lock_guard<std::mutex> guard(m_samplerMutex);
    // Second check under the mutex, so two racing first callers build only one Sampler.
    sampler = m_pSampler.load(std::memory_order_relaxed);
    if (sampler == nullptr)
    {
        sampler = new Sampler();
        m_pSampler.store(sampler, std::memory_order_release);
    }
    return sampler;
}

void AudioEngine::SetGlobals(AGlobals* globals)
{
    m_pGlobals = globals;
    Effects* effects = Effects::getInstance();
    effects->SetGlobals(globals);
    effects->setupReverb();
    effects->setupEcho();
    effects->setupEQ();
    effects->setupCompressor();
    effects->setupFreak(Effects::kChorusName);
}

bool AudioEngine::IsAudioThread()
{
    return tAudioThread;
}

// The previous flag is saved, so nested scopes restore it rather than clearing it.
AudioEngine::AudioThreadScope::AudioThreadScope()
    : fWasAudioThread(tAudioThread)
{
    tAudioThread = true;
}

AudioEngine::AudioThreadScope::~AudioThreadScope()
{
    tAudioThread = fWasAudioThread;
}
}
