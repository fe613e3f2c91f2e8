/*
 * Constructs the ALSA placeholder as a plain null driver with the same callback.
 */
#include "engine/drivers/AlsaAudioDriver.h"

namespace D2Urod
{
AlsaAudioDriver::AlsaAudioDriver(audioProcessCallback processCallback, void* arg)
    : NullDriver(processCallback, arg)
{
}

AlsaAudioDriver::~AlsaAudioDriver() = default;
}
