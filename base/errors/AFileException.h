#pragma once

#include "base/errors/ATandorException.h"

class AFilesystem;

// A failed file operation, or a store that is not mounted.
class AFileException : public ATandorException
{
public:
    // "File error: " followed by the sentence.
    explicit AFileException(const std::string& sentence);
    // "Missing pack: <name> (<id>)".
    explicit AFileException(const AFilesystem& filesystem);
};
