/*
 * Describes a float message as "Float message = " followed by the streamed value.
 */
#include "base/messages/AFloatMessage.h"

#include <sstream>

AFloatMessage::~AFloatMessage() = default;

std::string AFloatMessage::MessageString() const
{
    std::ostringstream text;
    text << "Float message = " << fFloatValue;
    return text.str();
}
