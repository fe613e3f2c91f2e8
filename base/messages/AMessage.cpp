/*
 * Defines the message base's virtual destructor out of line.
 */
#include "base/messages/AMessage.h"

AMessage::~AMessage() = default;
