/*
 * Appends a fixed failure note after the given sentence to form the message.
 */
#include "firmware/core/APropertyHandlerException.h"

APropertyHandlerException::APropertyHandlerException(const std::string& sentence)
    : ATandorException(sentence)
{
    AppendToMessage(" Failed to handle property request.");
}
