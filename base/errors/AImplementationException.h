#pragma once

#include "base/errors/ATandorException.h"

// A programming error: a wrong payload type, an index out of range, a member that must be specialised or overridden.
class AImplementationException : public ATandorException
{
public:
    explicit AImplementationException(const std::string& sentence);
};
