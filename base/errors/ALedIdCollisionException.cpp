/*
 * Builds an LED collision error ending with " Led Manager: Id already exists.".
 */
#include "base/errors/ALedIdCollisionException.h"

ALedIdCollisionException::ALedIdCollisionException(const std::string& sentence)
    : ATandorException(sentence)
{
    AppendToMessage(" Led Manager: Id already exists.");
}
