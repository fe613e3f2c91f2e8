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
}
