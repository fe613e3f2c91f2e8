/*
 * Defines the control port's defaulted destructor out of line.
 */
#include "engine/effects/LadspaControlPort.h"

namespace D2Urod
{
LadspaControlPort::~LadspaControlPort() = default;
}
