/*
 * Builds a property error ending with " Failed to handle property request.".
 */
#include "base/errors/APropertyHandlerException.h"

APropertyHandlerException::APropertyHandlerException(const std::string& sentence)
    : ATandorException(sentence)
{
    AppendToMessage(" Failed to handle property request.");
}
