#pragma once

#include "base/errors/ATandorException.h"

// A front-panel LED registered under a name already in use.
class ALedIdCollisionException : public ATandorException
{
public:
    explicit ALedIdCollisionException(const std::string& sentence);
};
