/*
 * Unregisters a dying listener from every id; the default handler ignores messages.
 */
#include "base/messages/AListener.h"

#include "base/messages/ABroadcaster.h"

AListener::~AListener()
{
    ABroadcaster::RemoveListener(this);
}

void AListener::ListenerMessage(const MessageInfo&)
{
}
