#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "firmware/core/events/AFirmwareEventHandler.h"
#include "firmware/core/events/AInstalled.h"

class AScreen;
class AFirmwareEvent;

// The screen stack: the screens open on the LCD, each paired with the event handler that
// receives events while it is up (its mode controller, or the dialog itself). The entries stay
// stable-sorted by plane, bottom first; the top entry is the screen the LCD shows and the first
// handler events are offered to. The stack owns neither screens nor handlers: whoever deletes
// one removes its entries first. The firmware object is the one screen stack of the system.
//
// Threads. Every operation (except ScreenCount) runs under the stack's re-entrant lock,
// including the redraw broadcasts of push and pop. Lock order: frame buffer, then this lock,
// then the engine lock and the LCD component's own lock; nothing takes an earlier one while
// holding this one. Code that follows controller links which the firmware thread may change
// (parent to child) holds this lock while it does (ScopedLock).
//
// Walks. OfferRealtimeEvent walks and calls the handlers with the lock held, so a handler
// that is popped on another thread is never called afterwards. OfferEvent (the firmware thread)
// calls each handler without the lock, so that long work does not block painting; a handler
// is called only while it is still on the stack, and removing the last entry of a handler
// waits until calls of OfferEvent into it on other threads have returned. So once its entries
// are gone a handler (or screen) may be deleted: no other thread uses it any more.
class AScreenManager : public AInstalled<AScreenManager>
{
public:
    struct ScreenControllerPair
    {
        AScreen* fScreen;
        AFirmwareEventHandler* fHandler;

        // By the screens' planes alone.
        bool operator<(const ScreenControllerPair& other) const;
    };

    // True for an entry holding the given screen.
    class AScreenIs
    {
    public:
        explicit AScreenIs(const AScreen* screen) : fScreen(screen) {}
        bool operator()(const ScreenControllerPair& entry) const { return entry.fScreen == fScreen; }

    private:
        const AScreen* fScreen;
    };

    // Holds the stack's lock for its lifetime.
    class ScopedLock
    {
    public:
        explicit ScopedLock(const AScreenManager& manager) : fManager(manager) { fManager.Lock(); }
        ~ScopedLock() { fManager.Unlock(); }
        ScopedLock(const ScopedLock&) = delete;
        ScopedLock& operator=(const ScopedLock&) = delete;

    private:
        const AScreenManager& fManager;
    };

    AScreenManager();
    AScreenManager(const AScreenManager&) = delete;
    AScreenManager& operator=(const AScreenManager&) = delete;
    virtual ~AScreenManager();

    // Puts (screen, handler) above every entry of its plane or below (as appending and a
    // stable sort by plane would), redraws the new top screen in full and
    // forces an LCD redraw. A null screen is refused (false).
    bool PushScreen(AScreen* screen, AFirmwareEventHandler* handler);
    // Removes the top entry, redraws the new top screen in full and forces an LCD redraw; false
    // for an empty stack.
    bool PopTopmostScreen();
    // The top entry alone when it holds the screen (the new top is redrawn, no forced redraw);
    // otherwise every entry of the screen. True when an entry was removed.
    bool PopScreen(AScreen* screen);
    // Takes the screen's first entry out and, with a handler, pushes the screen again; true
    // when an entry was found. A null screen changes nothing (false).
    bool MakeScreenTopmost(AScreen* screen, AFirmwareEventHandler* handler);

    // The top entry's screen or handler; null for an empty stack.
    AScreen* TopScreen() const;
    AFirmwareEventHandler* FirstHandler() const;
    // True when the top screen stands in the modal plane (an alert on top answers false).
    bool IsTopmostScreenModal() const;
    // The number of entries, read without the lock.
    int32_t ScreenCount() const { return fCount.load(std::memory_order_relaxed); }
    // True when an entry holds the screen.
    bool HasScreen(const AScreen* screen) const;

    // The handler of the topmost entry whose handler is a T (entries without a handler and
    // handlers of other types are passed over); null when there is none.
    template <class T>
    AFirmwareEventHandler* FirstHandlerOfType() const
    {
        return FirstHandlerMatching([](AFirmwareEventHandler* handler) { return dynamic_cast<T*>(handler) != nullptr; });
    }

    // Offers a queued event to each entry's handler from the top down (entries without a
    // handler are passed over) until one takes it; true when one did. Firmware thread.
    bool OfferEvent(const AFirmwareEvent& event);
    // The same walk with HandleRealtimeEvent, on the caller's thread, under the lock.
    bool OfferRealtimeEvent(const AFirmwareEvent& event);

    // Runs f(top screen or null) under the lock: for the LCD component's hit tests, which must
    // not use a screen that the firmware thread is removing.
    template <class F>
    auto WithTopScreen(F f) const -> decltype(f(static_cast<AScreen*>(nullptr)))
    {
        ScopedLock lock(*this);
        return f(TopScreen());
    }

    // The stack's re-entrant lock.
    void Lock() const;
    void Unlock() const;

private:
    using Entries = std::list<ScreenControllerPair>;
    using Predicate = bool (*)(AFirmwareEventHandler*);

    // A call of OfferEvent into a handler that runs without the lock.
    struct RunningCall
    {
        AFirmwareEventHandler* fHandler;
        std::thread::id fThread;
    };

    AFirmwareEventHandler* FirstHandlerMatching(Predicate predicate) const;
    std::vector<AFirmwareEventHandler*> HandlersTopDown() const;
    bool HasHandler(const AFirmwareEventHandler* handler) const;
    void SortEntries();
    void RedrawTop();
    void EntriesChanged();
    // After entries were removed: waits (with the lock released) until no other thread runs a
    // call into a handler that no longer has an entry.
    void ForgetHandlers(const std::vector<AFirmwareEventHandler*>& removed);
    bool ForeignCallRunning(const AFirmwareEventHandler* handler) const;

    Entries fEntries;
    std::atomic<int32_t> fCount{0};

    // The re-entrant lock: an owner and a depth guarded by fMutex.
    mutable std::mutex fMutex;
    mutable std::condition_variable fCondition;
    mutable std::thread::id fOwner;
    mutable int fDepth = 0;
    std::vector<RunningCall> fRunningCalls; // guarded by fMutex
};
