#pragma once

#include "engine/core/engine/AudioEngine.h"

namespace D2Urod
{
    // Holds the engine lock, under the taker's name, for its own lifetime.
    class EngineLock
    {
    public:
        explicit EngineLock(const char* name) : fEngine(AudioEngine::get_instance()) { fEngine->lock(name); }
        ~EngineLock() { fEngine->unlock(); }
        EngineLock(const EngineLock&) = delete;
        EngineLock& operator=(const EngineLock&) = delete;

    private:
        AudioEngine* fEngine;
    };

    // Holds the engine lock without its sound part (AudioEngine::LockSequencer), for a holder
    // that changes only the sequencer's state: the audio thread plays its voices meanwhile.
    class SequencerLock
    {
    public:
        explicit SequencerLock(const char* name) : fEngine(AudioEngine::get_instance())
        {
            fEngine->LockSequencer(name);
        }
        ~SequencerLock() { fEngine->UnlockSequencer(); }
        SequencerLock(const SequencerLock&) = delete;
        SequencerLock& operator=(const SequencerLock&) = delete;

    private:
        AudioEngine* fEngine;
    };
}
