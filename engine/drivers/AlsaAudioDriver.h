#pragma once

#include "engine/drivers/NullDriver.h"

namespace D2Urod
{
    class DiskWriterDriver;

    // Placeholder for an ALSA driver: a null driver by another name. The engine's driver
    // factory recognises it by its class name, "NullDriver", and refuses it.
    class AlsaAudioDriver : public NullDriver
    {
    public:
        AlsaAudioDriver(audioProcessCallback processCallback, void* arg);
        ~AlsaAudioDriver() override;

        // Does nothing.
        virtual void SetExportDriver(DiskWriterDriver*) {}
    };
}
