#pragma once

#include "engine/drivers/NullDriver.h"

namespace D2Urod
{
    // Placeholder for a OSS driver: a null driver by another name. The engine's driver
    // factory recognises it by its class name, "NullDriver", and refuses it.
    class OssDriver : public NullDriver
    {
    public:
        OssDriver(audioProcessCallback processCallback, void* arg);
        ~OssDriver() override;
    };
}
