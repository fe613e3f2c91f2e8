#pragma once

#include "base/messages/AEnvelope.h"
#include "base/messages/BroadcastMessageId.h"

// Base of every receiver of broadcasts. Register with ABroadcaster::AddListenerForMessage;
// the destructor unregisters the listener from every id. A copy receives nothing until it
// registers itself.
//
// A listener that may be called on another thread while it is being destroyed must call
// ABroadcaster::RemoveListener(this) in its own destructor: this base destructor runs only
// after the derived parts are gone, too late to keep a call on another thread away from them.
class AListener
{
public:
    // What one broadcast hands to each of its listeners.
    struct MessageInfo
    {
        BroadcastMessageId fId;
        AEnvelope fEnvelope;
    };

    AListener() = default;
    AListener(const AListener&) {}
    AListener& operator=(const AListener&) { return *this; }
    virtual ~AListener();

    // Called once per broadcast of an id the listener is registered for, on the broadcasting
    // thread. The base version does nothing.
    virtual void ListenerMessage(const MessageInfo& info);
};
