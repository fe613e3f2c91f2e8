#pragma once

#include "engine/drivers/NullDriver.h"

namespace D2Urod
{
    // Placeholder for a JACK driver: a null driver by another name. The engine's driver
    // factory recognises it by its class name, "NullDriver", and refuses it.
    class JackOutput : public NullDriver
    {
    public:
        JackOutput(audioProcessCallback processCallback, void* arg);
        ~JackOutput() override;
    };
}
