#pragma once

#include "base/messages/AEnvelope.h"
#include "base/messages/BroadcastMessageId.h"

class AListener;

// The process-wide message bus. Any thread may register, unregister and broadcast.
//
// A broadcast calls every listener registered for its id, in registration order, on the calling
// thread, before it returns. The registry's lock is held only to copy the id's listeners and to
// check each one just before it is called, never while a listener runs, so listeners may
// register, unregister and broadcast from inside ListenerMessage.
//
// A listener registered during a broadcast is called only by later broadcasts. Once an
// unregistering call has returned, the listener is not called any more for the ids it was
// removed from, and no call to it on another thread is still running: the remover waits for
// such calls to end. (Calls on the remover's own thread are not waited for, so a listener may
// unregister itself inside its own ListenerMessage.) Do not unregister a listener while holding
// a lock that its ListenerMessage takes on another thread.
//
// Exceptions thrown by a listener end that broadcast and reach the caller of BroadcastMessage.
class ABroadcaster
{
public:
    ABroadcaster() = default;
    ABroadcaster(const ABroadcaster&) = delete;
    ABroadcaster& operator=(const ABroadcaster&) = delete;
    // Forgets every registration; the broadcaster's own file-local instance does this at exit.
    virtual ~ABroadcaster();

    // Registers the listener for the id; no effect when it is registered for that id already.
    static void AddListenerForMessage(BroadcastMessageId id, AListener* listener);
    // Removes the listener's registration for this id only.
    static void RemoveListenerForMessage(BroadcastMessageId id, const AListener* listener);
    // Removes every registration of the listener.
    static void RemoveListener(const AListener* listener);
    // Calls ListenerMessage of every listener registered for the id and returns when the last
    // one has returned.
    static void BroadcastMessage(BroadcastMessageId id, const AEnvelope& envelope);

private:
    struct Registry;
    static Registry& TheRegistry();
};
