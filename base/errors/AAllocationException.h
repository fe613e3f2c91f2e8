#pragma once

#include "base/errors/ATandorException.h"

// An object, screen or timer that could not be created.
class AAllocationException : public ATandorException
{
public:
    explicit AAllocationException(const std::string& sentence);
};
