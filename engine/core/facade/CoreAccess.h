#pragma once

namespace D2Urod
{
    class Vozozuzu;
}

// Shared by the facade's sources; not part of the facade.
namespace Core
{
    // The engine (built on first use), or null once CleanUp has run: for calls with a neutral
    // answer when the engine is gone.
    D2Urod::Vozozuzu* EngineUnlessCleanedUp();

    void Lock(const char* name);
    void Unlock();

    // Holds the engine lock through Core::Lock under the caller's name; unlocks on every
    // way out.
    class FacadeLock
    {
    public:
        explicit FacadeLock(const char* name) { Lock(name); }
        ~FacadeLock() { Unlock(); }
        FacadeLock(const FacadeLock&) = delete;
        FacadeLock& operator=(const FacadeLock&) = delete;
    };

    // The engine lock without its sound part (AudioEngine::LockSequencer), for calls that
    // change only the sequencer's state; the audio thread plays its voices meanwhile.
    void LockSequencer(const char* name);
    void UnlockSequencer();

    class FacadeSequencerLock
    {
    public:
        explicit FacadeSequencerLock(const char* name) { LockSequencer(name); }
        ~FacadeSequencerLock() { UnlockSequencer(); }
        FacadeSequencerLock(const FacadeSequencerLock&) = delete;
        FacadeSequencerLock& operator=(const FacadeSequencerLock&) = delete;
    };
}
