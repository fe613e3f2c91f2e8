/*
 * Builds a programming error whose text is the composed sentence with no suffix.
 */
#include "base/errors/AImplementationException.h"

AImplementationException::AImplementationException(const std::string& sentence)
    : ATandorException(sentence)
{
}
