/*
 * A listener removes itself from the broadcaster when destroyed, so no message reaches it
 * afterwards; by default it ignores messages.
 */
#include "firmware/core/AListener.h"

#include "firmware/core/ABroadcaster.h"

AListener::~AListener()
{
    ABroadcaster::RemoveListener(this);
}

void AListener::ListenerMessage(const MessageInfo&)
{
}
