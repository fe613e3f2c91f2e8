/*
 * Describes an integer message as "Int message = " followed by its value.
 */
#include "base/messages/AIntMessage.h"

#include <sstream>

AIntMessage::~AIntMessage() = default;

std::string AIntMessage::MessageString() const
{
    std::ostringstream text;
    text << "Int message = " << fIntValue;
    return text.str();
}
