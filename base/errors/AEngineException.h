#pragma once

#include "base/errors/ATandorException.h"

// No sound engine to hand out.
class AEngineException : public ATandorException
{
public:
    explicit AEngineException(const std::string& sentence);
};
