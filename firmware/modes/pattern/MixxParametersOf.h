#pragma once

#include "engine/core/facade/MixxParameters.h"

class AMixx;

// The engine's plain copy of a Mixx strip, for the facade's note calls.
Core::MixxParameters MixxParametersOf(const AMixx& strip);
