#pragma once

#include "base/errors/ATandorException.h"

// A MIDI input failure: buffer overflow or an unavailable device.
class AMidiSystemException : public ATandorException
{
public:
    explicit AMidiSystemException(const std::string& sentence);
};
