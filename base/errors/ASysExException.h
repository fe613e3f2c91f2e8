#pragma once

#include "base/errors/ATandorException.h"

// A malformed system-exclusive message.
class ASysExException : public ATandorException
{
public:
    explicit ASysExException(const std::string& sentence);
};
