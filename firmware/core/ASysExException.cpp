/*
 * Prefixes the sentence with "SysEx error: " to form the message.
 */
#include "firmware/core/ASysExException.h"

ASysExException::ASysExException(const std::string& sentence)
    : ATandorException("SysEx error: " + sentence)
{
}
