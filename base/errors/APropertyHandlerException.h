#pragma once

#include "base/errors/ATandorException.h"

// A property handler asked for a value of an object that does not exist.
class APropertyHandlerException : public ATandorException
{
public:
    explicit APropertyHandlerException(const std::string& sentence);
};
