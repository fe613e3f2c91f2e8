/*
 * Builds the exception with the given sentence, unchanged, as its message.
 */
#include "firmware/core/AImplementationException.h"

AImplementationException::AImplementationException(const std::string& sentence)
    : ATandorException(sentence)
{
}
