/*
 * Keeps the process-wide registry of listeners per message id and delivers each broadcast
 * synchronously on the caller's thread. One Registry, made on first use and never destroyed, holds
 * the registrations, the listener calls in progress and the threads waiting for calls to end, all
 * guarded by one mutex. BroadcastMessage copies the id's registrations, then for each one rechecks
 * it under the lock, records an ActiveCall and runs the listener without the lock; ACallEnd then
 * drops the record and wakes any waiters. The remove functions erase registrations first, then
 * wait until matching calls on other threads have ended, unless that wait would close a cycle of
 * threads waiting on each other.
 */
#include "base/messages/ABroadcaster.h"

#include "base/messages/AListener.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace
{
    // One registration; the serial tells a registration apart from a later one of the same
    // listener (or of a new listener at the same address).
    struct Registration
    {
        AListener* fListener;
        // Taken from fNextRegistration, so each registration gets a new serial; IsRegistered
        // compares this serial, not the pointer.
        uint64_t fSerial;
    };

    using ListenerMap = std::multimap<BroadcastMessageId, Registration>;

    // A listener call under way.
    struct ActiveCall
    {
        const AListener* fListener;
        BroadcastMessageId fId;
        std::thread::id fThread;
        // Call serial from fNextCall; ACallEnd finds its record by it, and a waiter compares it
        // with fLastCall.
        uint64_t fSerial;
    };

    // A thread waiting for calls of other threads to end.
    struct Waiter
    {
        std::thread::id fThread;
        const AListener* fListener;
        // When true, calls for any id count, as for RemoveListener; otherwise only calls for fId.
        bool fAnyId;
        BroadcastMessageId fId;
        // The newest call serial when the wait began; calls started later are not waited for, so
        // new broadcasts cannot hold a remover forever.
        uint64_t fLastCall;
    };

    // Calls on the waiter's own thread never match, so a listener can unregister itself inside
    // ListenerMessage without waiting on itself.
    bool Matches(const ActiveCall& call, const Waiter& waiter)
    {
        return call.fListener == waiter.fListener && call.fThread != waiter.fThread &&
               call.fSerial <= waiter.fLastCall && (waiter.fAnyId || call.fId == waiter.fId);
    }
}

// Shared state of the bus; its members are read and changed only with fLock held.
struct ABroadcaster::Registry
{
    std::mutex fLock;
    std::condition_variable fCallEnded;
    ListenerMap fListeners;
    uint64_t fNextRegistration = 1;
    std::vector<ActiveCall> fCalls;
    // Serials start at 1, so fNextCall - 1 is the newest call begun, or 0 before any.
    uint64_t fNextCall = 1;
    std::vector<Waiter> fWaiters;

    // A listener removed and added again gets a new serial, so an entry copied before that is not
    // called.
    bool IsRegistered(BroadcastMessageId id, uint64_t serial) const
    {
        auto range = fListeners.equal_range(id);
        return std::any_of(range.first, range.second,
                           [serial](const ListenerMap::value_type& entry) { return entry.second.fSerial == serial; });
    }

    // Removes, from a range of entries, those of the listener.
    void RemoveListenerFromRange(ListenerMap::iterator first, ListenerMap::iterator last, const AListener* listener)
    {
        while (first != last)
        {
            // The iterator is advanced before erasing, because erasing invalidates only the erased
            // element's iterator.
            auto current = first++;
            if (current->second.fListener == listener)
                fListeners.erase(current);
        }
    }

    bool IsWaitedFor(const Waiter& waiter) const
    {
        return std::any_of(fCalls.begin(), fCalls.end(), [&waiter](const ActiveCall& call) { return Matches(call, waiter); });
    }

    // True when `from` waits, directly or through other waiting threads, for a call on `target`.
    bool WaitsFor(std::thread::id from, std::thread::id target, std::set<std::thread::id>& seen) const
    {
        // A thread already visited ends this path, which stops recursion on cycles that do not
        // reach target.
        if (!seen.insert(from).second)
            return false;
        for (const Waiter& waiter : fWaiters)
        {
            if (waiter.fThread != from)
                continue;
            for (const ActiveCall& call : fCalls)
            {
                if (!Matches(call, waiter))
                    continue;
                // A waiting thread cannot finish its own calls, so the chain continues through the
                // threads running the calls it waits for.
                if (call.fThread == target || WaitsFor(call.fThread, target, seen))
                    return true;
            }
        }
        return false;
    }

    // Waiting would close a circle of threads that wait for each other's listener calls.
    bool WouldDeadlock(const Waiter& waiter) const
    {
        // Example: thread A runs a call to L1 and waits for a call to L2 on thread B; B now
        // removes L1, whose call runs on A, so B would wait forever and gives up instead.
        for (const ActiveCall& call : fCalls)
        {
            if (!Matches(call, waiter))
                continue;
            std::set<std::thread::id> seen;
            if (WaitsFor(call.fThread, waiter.fThread, seen))
                return true;
        }
        return false;
    }

    // Waits until the listener's calls that began on other threads before now have ended.
    void WaitForOtherThreads(std::unique_lock<std::mutex>& lock, const AListener* listener, bool anyId, BroadcastMessageId id)
    {
        // fLastCall fixes which calls count: only those already begun.
        Waiter waiter{std::this_thread::get_id(), listener, anyId, id, fNextCall - 1};
        if (!IsWaitedFor(waiter))
            return;
        // Listed so ACallEnd notifies and other threads' cycle checks see this wait.
        fWaiters.push_back(waiter);
        // Both conditions are re-evaluated after each notification, which also covers spurious
        // wake-ups.
        while (IsWaitedFor(waiter) && !WouldDeadlock(waiter))
            fCallEnded.wait(lock);
        // The entry is found by thread, listener and fLastCall and erased once.
        for (auto it = fWaiters.begin(); it != fWaiters.end(); ++it)
        {
            if (it->fThread == waiter.fThread && it->fListener == listener && it->fLastCall == waiter.fLastCall)
            {
                fWaiters.erase(it);
                break;
            }
        }
    }
};

namespace
{
    // Marks the end of one listener call, also when the listener throws.
    class ACallEnd
    {
    public:
        ACallEnd(std::mutex& lock, std::condition_variable& ended, std::vector<ActiveCall>& calls,
                 const std::vector<Waiter>& waiters, uint64_t serial)
            : fLock(lock), fEnded(ended), fCalls(calls), fWaiters(waiters), fSerial(serial)
        {
        }
        ACallEnd(const ACallEnd&) = delete;
        ACallEnd& operator=(const ACallEnd&) = delete;
        // Runs when BroadcastMessage's loop body ends, whether ListenerMessage returned or threw,
        // so no stale record blocks a remover.
        ~ACallEnd()
        {
            std::lock_guard<std::mutex> guard(fLock);
            // Found by serial, since other threads may have added or removed records meanwhile.
            auto it = std::find_if(fCalls.begin(), fCalls.end(), [this](const ActiveCall& call) { return call.fSerial == fSerial; });
            if (it != fCalls.end())
                fCalls.erase(it);
            // All waiters are woken because each waits for different calls and rechecks its own
            // condition.
            if (!fWaiters.empty())
                fEnded.notify_all();
        }

    private:
        std::mutex& fLock;
        std::condition_variable& fEnded;
        std::vector<ActiveCall>& fCalls;
        const std::vector<Waiter>& fWaiters;
        uint64_t fSerial;
    };

    // Empties the registry at exit; listeners still alive then are forgotten, not called.
    ABroadcaster gBroadcaster;
}

// Creation of a function-local static is thread-safe and happens on first use, even from other
// static initializers.
ABroadcaster::Registry& ABroadcaster::TheRegistry()
{
    // Never destroyed, so listeners that outlive static destruction can still unregister.
    static Registry* registry = new Registry;
    return *registry;
}

ABroadcaster::~ABroadcaster()
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.fLock);
    // Only registrations are cleared; calls in progress and waiters are left as they are.
    registry.fListeners.clear();
}

void ABroadcaster::AddListenerForMessage(BroadcastMessageId id, AListener* listener)
{
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.fLock);
    auto range = registry.fListeners.equal_range(id);
    for (auto it = range.first; it != range.second; ++it)
    {
        if (it->second.fListener == listener)
            return;
    }
    // With the range end as hint the entry goes after equal keys, so broadcasts follow
    // registration order.
    registry.fListeners.insert(range.second, {id, Registration{listener, registry.fNextRegistration++}});
}

void ABroadcaster::RemoveListenerForMessage(BroadcastMessageId id, const AListener* listener)
{
    Registry& registry = TheRegistry();
    // A unique_lock is needed because WaitForOtherThreads releases it while waiting.
    std::unique_lock<std::mutex> lock(registry.fLock);
    auto range = registry.fListeners.equal_range(id);
    registry.RemoveListenerFromRange(range.first, range.second, listener);
    // Removal comes first so no new call for this registration can start during the wait.
    registry.WaitForOtherThreads(lock, listener, false, id);
}

void ABroadcaster::RemoveListener(const AListener* listener)
{
    Registry& registry = TheRegistry();
    std::unique_lock<std::mutex> lock(registry.fLock);
    registry.RemoveListenerFromRange(registry.fListeners.begin(), registry.fListeners.end(), listener);
    // With anyId true, calls for every id of the listener are waited for.
    registry.WaitForOtherThreads(lock, listener, true, kMsgPadSampleDropped);
}

void ABroadcaster::BroadcastMessage(BroadcastMessageId id, const AEnvelope& envelope)
{
    Registry& registry = TheRegistry();
    // Copies let listeners run without the lock and change the registry meanwhile.
    std::vector<Registration> list;
    {
        std::lock_guard<std::mutex> guard(registry.fLock);
        auto range = registry.fListeners.equal_range(id);
        for (auto it = range.first; it != range.second; ++it)
            list.push_back(it->second);
    }
    if (list.empty())
        return;

    const AListener::MessageInfo info{id, envelope};
    for (const Registration& entry : list)
    {
        uint64_t serial = 0;
        {
            std::lock_guard<std::mutex> guard(registry.fLock);
            // Unregistered since the list was copied: not called any more.
            if (!registry.IsRegistered(id, entry.fSerial))
                continue;
            serial = registry.fNextCall++;
            registry.fCalls.push_back(ActiveCall{entry.fListener, id, std::this_thread::get_id(), serial});
        }
        // Built after the record is added, so the record is removed even when the listener throws;
        // the exception then leaves the loop and reaches the caller.
        ACallEnd end(registry.fLock, registry.fCallEnded, registry.fCalls, registry.fWaiters, serial);
        entry.fListener->ListenerMessage(info);
    }
}
