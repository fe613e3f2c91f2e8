/*
 * Owns the single engine instance, its lazily made sampler, and a two-part recursive lock. Taking
 * the lock records a holder name that other threads read without locking through a turn counter.
 * Per-thread depths track nesting, so an optional observer hears only outermost takes and releases
 * from threads other than the audio thread. AudioThreadScope marks the audio thread and switches
 * the processor to flush denormals for a cycle's duration.
 */
#include "engine/core/engine/AudioEngine.h"

#include "engine/sampler/Sampler.h"
#include "engine/core/engine/Sequencer.h"
#include "engine/effects/Effects.h"

#include <cstdio>
#include <cstring>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace D2Urod
{
namespace
{
    // Read without the mutex on the fast path, and written only under gInstanceMutex.
    std::atomic<AudioEngine*> gInstance{nullptr};
    std::mutex gInstanceMutex;
    thread_local bool tAudioThread = false;
    std::atomic<AudioEngine::LockObserver*> gLockObserver{nullptr};
    // How deep the calling thread holds the engine lock, and the name of its outermost take.
    thread_local int tLockDepth = 0;
    // Points at the caller's string, so the name given to the outermost take must outlive the
    // hold.
    thread_local const char* tOutermostName = "";
    // How deep the calling thread holds the sound part.
    thread_local int tSoundDepth = 0;

    // Flush-to-zero and denormals-are-zero: a decaying filter or reverb tail then never
    // falls into denormal numbers, which cost many times the normal time on x86.
    unsigned EnterFlushToZero()
    {
#if defined(__x86_64__) || defined(__i386__)
        const unsigned previous = _mm_getcsr();
        _mm_setcsr(previous | 0x8040u);
        // Returns the earlier mode so LeaveFlushToZero restores exactly what the thread had.
        return previous;
#elif defined(__aarch64__)
        uint64_t previous;
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(previous));
        __asm__ __volatile__("msr fpcr, %0" : : "r"(previous | (uint64_t(1) << 24)));
        return static_cast<unsigned>(previous);
#else
        return 0;
#endif
    }

    void LeaveFlushToZero(unsigned previous)
    {
#if defined(__x86_64__) || defined(__i386__)
        _mm_setcsr(previous);
#elif defined(__aarch64__)
        const uint64_t mode = previous;
        __asm__ __volatile__("msr fpcr, %0" : : "r"(mode));
#else
        (void)previous;
#endif
    }
}

AudioEngine* AudioEngine::get_instance()
{
    // The acquire load pairs with the release store below, so a thread that sees a non-null
    // pointer also sees a fully built engine.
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
    for (auto& c : m_sLocker)
        c.store('\0', std::memory_order_relaxed);
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Recursive, so a thread holding lock may call lock, LockSequencer or try_lock again; each
    // level needs its own release.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_engineMutex, &attributes);
    pthread_mutex_init(&m_soundMutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

AudioEngine::~AudioEngine()
{
    // Parts are torn down before the mutexes they may still take are destroyed.
    Effects::deleteInstance();
    Sequencer::deleteInstance();
    delete m_pSampler.exchange(nullptr);
    pthread_mutex_destroy(&m_soundMutex);
    pthread_mutex_destroy(&m_engineMutex);
}

void AudioEngine::lock(const char* name)
{
    LockSequencer(name);
    // Busy only while the audio thread plays its voices beside a sequencer holder: for the
    // rest of that one buffer.
    if (pthread_mutex_trylock(&m_soundMutex) != 0)
        pthread_mutex_lock(&m_soundMutex);
    ++tSoundDepth;
}

void AudioEngine::LockSequencer(const char* name)
{
    if (pthread_mutex_trylock(&m_engineMutex) != 0)
    {
        // A wait is reported only from threads other than the audio thread. The holder is read
        // before and after the wait, so the second line names whoever held the lock last.
        const bool report = !tAudioThread;
        char holder[kLockerNameSize];
        if (report)
        {
            CopyLockerName(holder);
            std::printf("trylock != 0. Lock in %s. Sought by %s. I'll wait for the mutex.\n", holder,
                        name != nullptr ? name : "");
            std::fflush(stdout);
        }
        pthread_mutex_lock(&m_engineMutex);
        if (report)
        {
            CopyLockerName(holder);
            std::printf("Received the lock from %s\n", holder);
            std::fflush(stdout);
        }
    }
    // The name is written only after the mutex is held, which keeps the single-writer rule the
    // turn counter relies on.
    SetLockerName(name);
    Entered(name);
}

bool AudioEngine::try_lock(const char* name)
{
    if (pthread_mutex_trylock(&m_engineMutex) != 0)
        return false;
    // Both parts or neither: when the sound part is busy, the engine part is released again and
    // the caller holds nothing.
    if (pthread_mutex_trylock(&m_soundMutex) != 0)
    {
        // Another audio thread plays on the sound part alone.
        pthread_mutex_unlock(&m_engineMutex);
        return false;
    }
    ++tSoundDepth;
    SetLockerName(name);
    Entered(name);
    return true;
}

bool AudioEngine::TryLockSound()
{
    if (pthread_mutex_trylock(&m_soundMutex) != 0)
        return false;
    ++tSoundDepth;
    return true;
}

void AudioEngine::UnlockSound()
{
    --tSoundDepth;
    pthread_mutex_unlock(&m_soundMutex);
}

void AudioEngine::unlock()
{
    // Releases in the reverse of the order lock takes the parts.
    --tSoundDepth;
    pthread_mutex_unlock(&m_soundMutex);
    UnlockSequencer();
}

bool AudioEngine::HoldsSound()
{
    return tSoundDepth > 0;
}

void AudioEngine::UnlockSequencer()
{
    // Only the release that takes this thread's depth to 0 tells the observer, and the observer
    // runs before the mutex is released.
    if (tLockDepth > 0 && --tLockDepth == 0 && !tAudioThread)
    {
        if (LockObserver* observer = gLockObserver.load(std::memory_order_acquire))
            observer->Released(tOutermostName);
    }
    // Any release clears the name, and it is cleared while the mutex is still held, so only a
    // holder ever writes it.
    SetLockerName("");
    pthread_mutex_unlock(&m_engineMutex);
}

void AudioEngine::Entered(const char* name)
{
    // Only the first level (depth 0 before the increment) records the name and tells the observer;
    // nested takes only count.
    if (tLockDepth++ != 0)
        return;
    tOutermostName = name != nullptr ? name : "";
    if (tAudioThread)
        return;
    if (LockObserver* observer = gLockObserver.load(std::memory_order_acquire))
        observer->Taken(tOutermostName);
}

void AudioEngine::SetLockObserver(LockObserver* observer)
{
    gLockObserver.store(observer, std::memory_order_release);
}

bool AudioEngine::IsLockedBy(const char* name)
{
    char holder[kLockerNameSize];
    CopyLockerName(holder);
    return name != nullptr && std::strcmp(holder, name) == 0;
}

std::string AudioEngine::LockerName()
{
    char holder[kLockerNameSize];
    CopyLockerName(holder);
    return std::string(holder);
}

void AudioEngine::SetLockerName(const char* name)
{
    if (name == nullptr)
        name = "";
    // Turn goes odd while writing and even again after: from 4 to 5, then 6. A reader that saw 4
    // and then finds 5 or 6 retries.
    const uint32_t turn = m_nLockerTurn.load(std::memory_order_relaxed);
    m_nLockerTurn.store(turn + 1, std::memory_order_relaxed);
    // Keeps the odd turn ahead of the character stores, so a reader cannot see new characters
    // under an even turn.
    std::atomic_thread_fence(std::memory_order_release);
    int i = 0;
    for (; i < kLockerNameSize - 1 && name[i] != '\0'; ++i)
        m_sLocker[i].store(name[i], std::memory_order_relaxed);
    // Names longer than 255 characters are cut, and the terminator always fits.
    m_sLocker[i].store('\0', std::memory_order_relaxed);
    m_nLockerTurn.store(turn + 2, std::memory_order_release);
}

void AudioEngine::CopyLockerName(char* into) const
{
    // A writer holds the name for well under a microsecond; a reader that meets one
    // (an odd or changed turn) tries again, yielding now and then in case the writer
    // was preempted. Readers are never the audio thread.
    for (unsigned attempt = 1;; ++attempt)
    {
        const uint32_t before = m_nLockerTurn.load(std::memory_order_acquire);
        if ((before & 1u) == 0)
        {
            int i = 0;
            for (; i < kLockerNameSize - 1; ++i)
            {
                into[i] = m_sLocker[i].load(std::memory_order_relaxed);
                if (into[i] == '\0')
                    break;
            }
            into[i] = '\0';
            std::atomic_thread_fence(std::memory_order_acquire);
            // An unchanged even turn proves no write overlapped the copy.
            if (m_nLockerTurn.load(std::memory_order_relaxed) == before)
                return;
        }
        // Spins for 63 attempts, then yields on every 64th.
        if (attempt % 64 == 0)
            std::this_thread::yield();
    }
}

Sampler* AudioEngine::get_sampler()
{
    // Same double-checked pattern as get_instance, under its own mutex.
    Sampler* sampler = m_pSampler.load(std::memory_order_acquire);
    if (sampler != nullptr)
        return sampler;
    std::lock_guard<std::mutex> guard(m_samplerMutex);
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

AudioEngine::AudioThreadScope::AudioThreadScope()
    : fWasAudioThread(tAudioThread)
    , fFloatMode(EnterFlushToZero())
{
    tAudioThread = true;
}

AudioEngine::AudioThreadScope::~AudioThreadScope()
{
    // Restores both the thread flag and the float mode that were in force before the scope.
    tAudioThread = fWasAudioThread;
    LeaveFlushToZero(fFloatMode);
}
}
