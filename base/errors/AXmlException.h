#pragma once

#include "base/errors/ATandorException.h"

// A missing XML node where a value must be read.
class AXmlException : public ATandorException
{
public:
    explicit AXmlException(const std::string& sentence);
};
