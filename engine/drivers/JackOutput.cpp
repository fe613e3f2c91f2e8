/*
 * Only forwards to NullDriver, which sets the class name.
 */
#include "engine/drivers/JackOutput.h"

namespace D2Urod
{
JackOutput::JackOutput(audioProcessCallback processCallback, void* arg)
    : NullDriver(processCallback, arg)
{
}

JackOutput::~JackOutput() = default;
}
