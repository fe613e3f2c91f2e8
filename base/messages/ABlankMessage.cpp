/*
 * Gives a blank message a fixed description, since it carries nothing.
 */
#include "base/messages/ABlankMessage.h"

ABlankMessage::~ABlankMessage() = default;

std::string ABlankMessage::MessageString() const
{
    return "Blank message";
}
