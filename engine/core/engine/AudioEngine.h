#pragma once

#include "engine/core/engine/Object.h"

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace D2Urod
{
    class AGlobals;
    class Sampler;

    // Holder of the sampler and of the engine lock: a recursive mutex that also records,
    // by name, who took it last. The engine's operations that change shared engine data
    // take it; the audio thread only ever tries it.
    //
    // The lock has two parts. The engine part guards everything; the sound part guards what
    // the voices and the effect buses read while they play (instruments and their layers,
    // samples, the buses, the drivers and their buffers). lock takes both; LockSequencer
    // takes the engine part alone, for holders that change only the sequencer's state (the
    // tempo, the transport, the pattern lists, the queued notes and control events). The
    // sound part is only ever held with the engine part, except by the audio thread: when it
    // finds the engine part busy it tries the sound part alone (TryLockSound) and plays the
    // voices that sound, without the sequencer, instead of a silent buffer.
    class AudioEngine : public Object
    {
    public:
        static constexpr int kLockerNameSize = 256;

        // The one instance, created on first use.
        static AudioEngine* get_instance();
        // Deletes the instance (with the effects, the sequencer and the sampler).
        static void delete_instance();

        ~AudioEngine() override;

        // Blocking and recursive, both parts. When another thread holds the lock, the wait is
        // reported on standard output (never from the audio thread).
        void lock(const char* name);
        // Takes one more level of both parts when they are free or already held by this thread.
        bool try_lock(const char* name);
        // Releases one level of both parts and forgets the holder's name.
        void unlock();
        // The engine part alone, blocking and recursive; released with UnlockSequencer.
        void LockSequencer(const char* name);
        void UnlockSequencer();
        // Audio thread: the sound part alone, tried; released with UnlockSound.
        bool TryLockSound();
        void UnlockSound();
        // Whether the calling thread holds the sound part (with lock, try_lock or
        // TryLockSound): then no cycle plays the voices meanwhile.
        static bool HoldsSound();
        // Whether the name of the last taker equals `name`.
        bool IsLockedBy(const char* name);
        // The name of the last taker; empty after unlock.
        std::string LockerName();

        // Told of each outermost take and release of the engine lock by a thread other than
        // the audio thread, on that thread, while it holds the lock. For tests that look for
        // long holds; it must not take the engine lock itself.
        class LockObserver
        {
        public:
            virtual ~LockObserver() = default;
            virtual void Taken(const char* name) = 0;
            virtual void Released(const char* name) = 0;
        };
        // Null removes it; install it while no other thread takes the lock.
        static void SetLockObserver(LockObserver* observer);

        // The sampler, created on first use.
        Sampler* get_sampler();

        // Records the engine state and builds the effect buses.
        void SetGlobals(AGlobals* globals);
        AGlobals* GetGlobals() const { return m_pGlobals; }

        // Whether the calling thread is inside an audio cycle. The cycle marks its thread
        // so that nothing it calls prints or waits.
        static bool IsAudioThread();

        // Marks the calling thread as running an audio cycle for the scope's life, and has
        // the processor flush denormal numbers to zero meanwhile (restored at the end).
        class AudioThreadScope
        {
        public:
            AudioThreadScope();
            ~AudioThreadScope();
            AudioThreadScope(const AudioThreadScope&) = delete;
            AudioThreadScope& operator=(const AudioThreadScope&) = delete;

        private:
            bool fWasAudioThread;
            unsigned fFloatMode;
        };

    private:
        AudioEngine();

        // Only the holder of the engine lock writes the name; readers on other threads copy
        // it without a lock and retry when a write ran meanwhile (the turn count was odd or
        // changed).
        void SetLockerName(const char* name);
        void CopyLockerName(char* into) const;
        // Counts the calling thread's level and tells the observer of an outermost take.
        static void Entered(const char* name);

        std::atomic<Sampler*> m_pSampler{nullptr};
        std::mutex m_samplerMutex;
        pthread_mutex_t m_engineMutex;
        pthread_mutex_t m_soundMutex;
        std::atomic<uint32_t> m_nLockerTurn{0};
        std::atomic<char> m_sLocker[kLockerNameSize];
        AGlobals* m_pGlobals = nullptr;
    };
}
