/*
 * Both arguments are ignored, so no process function is ever called.
 */
#include "engine/drivers/NullDriver.h"

namespace D2Urod
{
NullDriver::NullDriver(audioProcessCallback, void*)
{
    set_class_name("NullDriver");
}

NullDriver::~NullDriver() = default;
}
