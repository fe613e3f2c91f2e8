/*
 * Keeps the LCD's screen stack: a list of (screen, handler) entries kept sorted by the screens'
 * own comparison, bottom first, so that the back is the shown screen and the first handler asked.
 * Every change runs under a re-entrant lock built from fMutex, fOwner and fDepth, then updates
 * fCount for lock-free reads. OfferEvent records each unlocked handler call in fRunningCalls. When
 * an entry goes, ForgetHandlers waits, with the lock given up, until other threads have left the
 * removed handlers.
 */
#include "firmware/lcd/screens/AScreenManager.h"

#include <algorithm>
#include <iterator>

#include "base/messages/ABroadcaster.h"
#include "base/messages/AEnvelope.h"
#include "base/messages/AIntMessage.h"
#include "firmware/core/events/AFirmwareEventHandler.h"
#include "firmware/lcd/screens/AScreen.h"

namespace
{
    // The firmware's forced LCD redraw.
    void ForceRedraw()
    {
        // Broadcasts kMsgForceRedraw with an integer payload of 0.
        ABroadcaster::BroadcastMessage(kMsgForceRedraw, AEnvelope(new AIntMessage(0)));
    }
}

bool AScreenManager::ScreenControllerPair::operator<(const ScreenControllerPair& other) const
{
    // Compares the screens themselves, so it uses AScreen's own ordering; the handlers play no
    // part.
    return *fScreen < *other.fScreen;
}

AScreenManager::AScreenManager() = default;

AScreenManager::~AScreenManager() = default;

void AScreenManager::Lock() const
{
    // fMutex guards only the owner and depth and is released on return, so the re-entrant lock is
    // held without holding fMutex.
    std::unique_lock<std::mutex> lock(fMutex);
    const std::thread::id me = std::this_thread::get_id();
    // fOwner is reset to an empty id whenever the depth drops to 0, so a thread that owns nothing
    // never matches here.
    if (fOwner == me && fDepth > 0)
    {
        ++fDepth;
        return;
    }
    // Another thread, or a ForgetHandlers that gave the lock up, must bring the depth to 0 first.
    fCondition.wait(lock, [this] { return fDepth == 0; });
    fOwner = me;
    fDepth = 1;
}

void AScreenManager::Unlock() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    // The caller must own the lock; each Lock is matched by one Unlock, as ScopedLock does.
    if (--fDepth == 0)
    {
        fOwner = std::thread::id();
        // Wakes threads in Lock and in ForgetHandlers, which share this condition.
        fCondition.notify_all();
    }
}

bool AScreenManager::PushScreen(AScreen* screen, AFirmwareEventHandler* handler)
{
    if (screen == nullptr)
        return false;
    ScopedLock lock(*this);
    // The stack is sorted: the new entry goes above every entry of its plane or below, as a
    // stable sort would put it, found from the top (mostly at once).
    const ScreenControllerPair entry{screen, handler};
    // Searching from the end usually stops at once, because pushes mostly go to the top plane.
    // Example: planes [0, 0, 1] and a new plane-0 entry: it is less than the plane-1 entry, so the
    // search steps back once, is not less than the 0 below, and lands between them, giving [0, 0,
    // new, 1].
    auto position = fEntries.end();
    while (position != fEntries.begin() && entry < *std::prev(position))
        --position;
    fEntries.insert(position, entry);
    // Callers that redraw the top, and so may re-enter the stack, see the new count.
    EntriesChanged();
    RedrawTop();
    ForceRedraw();
    return true;
}

bool AScreenManager::PopTopmostScreen()
{
    ScopedLock lock(*this);
    if (fEntries.empty())
        return false;
    AFirmwareEventHandler* removed = fEntries.back().fHandler;
    fEntries.pop_back();
    EntriesChanged();
    RedrawTop();
    ForceRedraw();
    // Comes after the redraws, so the wait for other threads' calls starts only once the stack is
    // consistent again.
    ForgetHandlers({removed});
    return true;
}

bool AScreenManager::PopScreen(AScreen* screen)
{
    ScopedLock lock(*this);
    // Fast path for the usual case of a dialog popping itself.
    if (!fEntries.empty() && fEntries.back().fScreen == screen)
    {
        AFirmwareEventHandler* removed = fEntries.back().fHandler;
        fEntries.pop_back();
        EntriesChanged();
        RedrawTop();
        ForgetHandlers({removed});
        return true;
    }

    std::vector<AFirmwareEventHandler*> removed;
    for (auto it = fEntries.begin(); it != fEntries.end();)
    {
        if (AScreenIs(screen)(*it))
        {
            removed.push_back(it->fHandler);
            it = fEntries.erase(it);
        }
        else
        {
            ++it;
        }
    }
    if (removed.empty())
        return false;
    // Restores the plane order after the removals; the order within a plane is kept.
    SortEntries();
    EntriesChanged();
    ForgetHandlers(removed);
    return true;
}

bool AScreenManager::MakeScreenTopmost(AScreen* screen, AFirmwareEventHandler* handler)
{
    if (screen == nullptr)
        return false;
    ScopedLock lock(*this);
    bool found = false;
    AFirmwareEventHandler* removed = nullptr;
    auto it = std::find_if(fEntries.begin(), fEntries.end(), AScreenIs(screen));
    if (it != fEntries.end())
    {
        found = true;
        removed = it->fHandler;
        fEntries.erase(it);
        EntriesChanged();
    }
    // The screen is pushed again at its plane's top; a null handler just removes the first entry,
    // with no redraw.
    if (handler != nullptr)
        PushScreen(screen, handler);
    // After the push, so when the same handler comes back it still has an entry and is not waited
    // for.
    if (found)
        ForgetHandlers({removed});
    return found;
}

AScreen* AScreenManager::TopScreen() const
{
    ScopedLock lock(*this);
    return fEntries.empty() ? nullptr : fEntries.back().fScreen;
}

AFirmwareEventHandler* AScreenManager::FirstHandler() const
{
    ScopedLock lock(*this);
    return fEntries.empty() ? nullptr : fEntries.back().fHandler;
}

bool AScreenManager::IsTopmostScreenModal() const
{
    ScopedLock lock(*this);
    return !fEntries.empty() && fEntries.back().fScreen->ZOrder() == AScreen::kModalPlane;
}

bool AScreenManager::HasScreen(const AScreen* screen) const
{
    ScopedLock lock(*this);
    return std::any_of(fEntries.begin(), fEntries.end(), AScreenIs(screen));
}

AFirmwareEventHandler* AScreenManager::FirstHandlerMatching(Predicate predicate) const
{
    ScopedLock lock(*this);
    for (auto it = fEntries.rbegin(); it != fEntries.rend(); ++it)
    {
        if (it->fHandler != nullptr && predicate(it->fHandler))
            return it->fHandler;
    }
    return nullptr;
}

bool AScreenManager::OfferEvent(const AFirmwareEvent& event)
{
    const std::thread::id me = std::this_thread::get_id();
    // The list is a snapshot, so handlers may change the stack during the walk.
    for (AFirmwareEventHandler* handler : HandlersTopDown())
    {
        {
            ScopedLock lock(*this);
            // An earlier handler, or another thread, may have removed this one since the snapshot.
            if (!HasHandler(handler))
                continue;
            // Taken while the stack lock is still held, so the call is recorded before any other
            // thread can remove the handler and look for running calls.
            std::lock_guard<std::mutex> guard(fMutex);
            fRunningCalls.push_back(RunningCall{handler, me});
        }

        // Ends the record of the call, also when the handler throws.
        struct CallEnd
        {
            AScreenManager& fManager;
            AFirmwareEventHandler* fHandler;
            std::thread::id fThread;
            // Runs when this loop pass ends: after a return, a continue to the next handler or an
            // exception.
            ~CallEnd()
            {
                std::lock_guard<std::mutex> guard(fManager.fMutex);
                auto& calls = fManager.fRunningCalls;
                for (auto it = calls.begin(); it != calls.end(); ++it)
                {
                    if (it->fHandler == fHandler && it->fThread == fThread)
                    {
                        calls.erase(it);
                        break;
                    }
                }
                // Wakes a ForgetHandlers waiting for this call to end.
                fManager.fCondition.notify_all();
            }
        } callEnd{*this, handler, me};

        if (handler->HandleEvent(event))
            return true;
    }
    return false;
}

bool AScreenManager::OfferRealtimeEvent(const AFirmwareEvent& event)
{
    ScopedLock lock(*this);
    for (AFirmwareEventHandler* handler : HandlersTopDown())
    {
        // A handler may have removed entries of this thread's walk.
        if (HasHandler(handler) && handler->HandleRealtimeEvent(event))
            return true;
    }
    return false;
}

std::vector<AFirmwareEventHandler*> AScreenManager::HandlersTopDown() const
{
    // Re-entrant: callers may already hold the lock.
    ScopedLock lock(*this);
    std::vector<AFirmwareEventHandler*> handlers;
    handlers.reserve(fEntries.size());
    for (auto it = fEntries.rbegin(); it != fEntries.rend(); ++it)
    {
        if (it->fHandler != nullptr)
            handlers.push_back(it->fHandler);
    }
    return handlers;
}

bool AScreenManager::HasHandler(const AFirmwareEventHandler* handler) const
{
    // Takes no lock; callers hold the stack's lock.
    return std::any_of(fEntries.begin(), fEntries.end(),
                       [handler](const ScreenControllerPair& entry) { return entry.fHandler == handler; });
}

void AScreenManager::SortEntries()
{
    // std::list::sort is stable: entries of one plane keep the order in which they came.
    fEntries.sort();
}

void AScreenManager::RedrawTop()
{
    if (!fEntries.empty())
        fEntries.back().fScreen->RedrawAll();
}

void AScreenManager::EntriesChanged()
{
    // Relaxed is enough because ScreenCount gives only a count and orders no other data.
    fCount.store(static_cast<int32_t>(fEntries.size()), std::memory_order_relaxed);
}

void AScreenManager::ForgetHandlers(const std::vector<AFirmwareEventHandler*>& removed)
{
    std::vector<AFirmwareEventHandler*> gone;
    for (AFirmwareEventHandler* handler : removed)
    {
        // A handler that still has another entry stays in use, so it is not waited for.
        if (handler != nullptr && !HasHandler(handler))
            gone.push_back(handler);
    }
    if (gone.empty())
        return;

    // Held for the reads of fRunningCalls that ForeignCallRunning makes.
    std::unique_lock<std::mutex> lock(fMutex);
    const std::thread::id me = std::this_thread::get_id();
    auto anyRunning = [&] {
        return std::any_of(gone.begin(), gone.end(),
                           [this](AFirmwareEventHandler* handler) { return ForeignCallRunning(handler); });
    };
    // Checked again after each wake, because another thread may have taken the lock between the
    // two waits and started a call.
    while (anyRunning())
    {
        // Let the other thread finish its call, which may need the stack: give the lock up
        // completely, then take it back at the same depth.
        const int depth = fDepth;
        fDepth = 0;
        fOwner = std::thread::id();
        fCondition.notify_all();
        fCondition.wait(lock, [&] { return !anyRunning(); });
        // Waits out any other owner before taking the lock back, so ownership stays exclusive.
        fCondition.wait(lock, [this] { return fDepth == 0; });
        fOwner = me;
        fDepth = depth;
    }
}

bool AScreenManager::ForeignCallRunning(const AFirmwareEventHandler* handler) const
{
    // Calls on this thread are left out: a handler that pops its own screen would otherwise wait
    // for itself. Callers hold fMutex.
    const std::thread::id me = std::this_thread::get_id();
    return std::any_of(fRunningCalls.begin(), fRunningCalls.end(), [&](const RunningCall& call) {
        return call.fHandler == handler && call.fThread != me;
    });
}
