/*
 * Gives task messages an empty description; the task is not printed.
 */
#include "base/messages/ATaskMessage.h"

ATaskMessage::~ATaskMessage() = default;

std::string ATaskMessage::MessageString() const
{
    return std::string();
}
