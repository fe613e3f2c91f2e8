/*
 * Describes a track parameter message by value and track index; the base parameter id is left out.
 */
#include "base/messages/ATrackParamMessage.h"

#include <sstream>

ATrackParamMessage::~ATrackParamMessage() = default;

std::string ATrackParamMessage::MessageString() const
{
    std::ostringstream text;
    text << "TrackParamMessage message, value = " << fValue << " track index = " << fTrackIndex;
    return text.str();
}
