/*
 * Task message: a default destructor, and a message text that is always empty.
 */
#include "firmware/core/ATaskMessage.h"

ATaskMessage::~ATaskMessage() = default;

std::string ATaskMessage::MessageString() const
{
    return std::string();
}
