/*
 * Builds a SysEx error, putting "SysEx error: " before the sentence.
 */
#include "base/errors/ASysExException.h"

ASysExException::ASysExException(const std::string& sentence)
    : ATandorException("SysEx error: " + sentence)
{
}
