#pragma once

#include "firmware/core/ATandorException.h"

// A malformed system-exclusive message.
class ASysExException : public ATandorException
{
public:
    explicit ASysExException(const std::string& sentence);
};
