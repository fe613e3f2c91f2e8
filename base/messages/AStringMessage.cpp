/*
 * Uses the stored text itself as the message's description.
 */
#include "base/messages/AStringMessage.h"

AStringMessage::~AStringMessage() = default;

std::string AStringMessage::MessageString() const
{
    return fStringMessage;
}
