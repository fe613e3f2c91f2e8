/*
 * Gives an envelope's text from its message, empty without one, and streams it.
 */
#include "base/messages/AEnvelope.h"

AEnvelope::~AEnvelope() = default;

std::string AEnvelope::MessageString() const
{
    return fMessage ? fMessage->MessageString() : std::string();
}

std::ostream& operator<<(std::ostream& stream, const AEnvelope& envelope)
{
    return stream << envelope.MessageString();
}
