/*
 * Describes an error message as its text after "Error: ".
 */
#include "base/messages/AErrorMessage.h"

AErrorMessage::~AErrorMessage() = default;

std::string AErrorMessage::MessageString() const
{
    return "Error: " + StringMessage();
}
