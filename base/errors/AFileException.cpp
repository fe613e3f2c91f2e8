/*
 * Builds file errors, either from a sentence or naming a pack that is not mounted.
 */
#include "base/errors/AFileException.h"

#include "base/files/AFilesystem.h"

AFileException::AFileException(const std::string& sentence)
    : ATandorException("File error: " + sentence)
{
}

AFileException::AFileException(const AFilesystem& filesystem)
    : ATandorException("Missing pack: " + filesystem.GetName() + " (" + filesystem.GetId() + ")")
{
}
