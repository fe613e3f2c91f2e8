/*
 * Builds an allocation error whose text ends with " Not enough resources".
 */
#include "base/errors/AAllocationException.h"

AAllocationException::AAllocationException(const std::string& sentence)
    : ATandorException(sentence)
{
    AppendToMessage(" Not enough resources");
}
