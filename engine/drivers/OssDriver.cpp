/*
 * Only forwards to NullDriver, which sets the class name.
 */
#include "engine/drivers/OssDriver.h"

namespace D2Urod
{
OssDriver::OssDriver(audioProcessCallback processCallback, void* arg)
    : NullDriver(processCallback, arg)
{
}

OssDriver::~OssDriver() = default;
}
