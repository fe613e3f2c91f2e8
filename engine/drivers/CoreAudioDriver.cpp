/*
 * Constructs the Core Audio placeholder as a plain null driver with the same callback.
 */
#include "engine/drivers/CoreAudioDriver.h"

namespace D2Urod
{
CoreAudioDriver::CoreAudioDriver(audioProcessCallback processCallback, void* arg)
    : NullDriver(processCallback, arg)
{
}

CoreAudioDriver::~CoreAudioDriver() = default;
}
