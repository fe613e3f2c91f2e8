/*
 * Defines the out-of-line virtual destructor of the message base class.
 */
#include "firmware/core/AMessage.h"

AMessage::~AMessage() = default;
