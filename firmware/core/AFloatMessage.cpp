/*
 * Float message: a default destructor, and a debug text of the form "Float message = 0.5".
 */
#include "firmware/core/AFloatMessage.h"

#include <sstream>

AFloatMessage::~AFloatMessage() = default;

std::string AFloatMessage::MessageString() const
{
    std::ostringstream text;
    text << "Float message = " << fFloatValue;
    return text.str();
}
