#pragma once

#include "engine/drivers/NullDriver.h"

namespace D2Urod
{
    // Placeholder for a Core Audio driver: a null driver by another name. The engine's driver
    // factory recognises it by its class name, "NullDriver", and refuses it.
    class CoreAudioDriver : public NullDriver
    {
    public:
        CoreAudioDriver(audioProcessCallback processCallback, void* arg);
        ~CoreAudioDriver() override;
    };
}
