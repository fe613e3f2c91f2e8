/*
 * Keeps the writable stores of the installed file manager in a set and shows them three to a page
 * on soft keys 0 to 2, with "Cancel" on key 3. Key events come in through
 * HandleFunctionButtonEvent and become a page move, a cancel or a pick, and a pick or a cancel
 * ends in End. The list, the page start and the selection are shared with the store-list listener
 * and with drawing, so they are read and changed under the screen stack's lock. That lock is taken
 * again while it is already held on the same thread, as in InitAndDisplayLocations.
 */
#include "firmware/storage/ASaveLocationMixin.h"

#include "base/messages/ABroadcaster.h"
#include "base/files/AFilesystemMessage.h"
#include "firmware/lcd/screens/AScreenManager.h"
#include "base/errors/AImplementationException.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/lcd/screens/AScreen.h"
#include "base/errors/AFileException.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "firmware/core/events/AFirmwareServices.h"

#include <algorithm>
#include <iostream>
#include <iterator>

namespace
{
    // Dereferences the installed screen manager without a check, so one must be installed before
    // any chooser method runs.
    AScreenManager& Stack()
    {
        return *AScreenManager::Installed();
    }
}

// The stores are listed and labelled before the listener is added; any later change then rebuilds
// the list through ListenerMessage.
ASaveLocationMixin::ASaveLocationMixin(AScreen* screen) : fScreen(screen)
{
    InitAndDisplayLocations();
    ABroadcaster::AddListenerForMessage(kMsgFilesystemListChanged, this);
}

ASaveLocationMixin::~ASaveLocationMixin()
{
    // Waits for a call running on another thread before the chooser goes.
    ABroadcaster::RemoveListener(this);
}

void ASaveLocationMixin::InitializeSaveLocations()
{
    AScreenManager::ScopedLock lock(Stack());
    // The list is rebuilt from scratch; with no installed file manager it stays empty and every
    // key shows as blank.
    fLocations.clear();
    if (const AHardwareFileManager* manager = AHardwareFileManager::Installed())
        manager->GetAllWritableFilesystems(fLocations);
    // The page goes back to the first store, but fSelectedLocation is left as it was.
    fPageStart = 0;
}

bool ASaveLocationMixin::InitAndDisplayLocations()
{
    // Holding the lock across both steps means drawing never sees the new list with the old
    // labels.
    AScreenManager::ScopedLock lock(Stack());
    InitializeSaveLocations();
    return UpdateCurrentLocationChoices();
}

size_t ASaveLocationMixin::StoresOnAndAfterPage() const
{
    // Returns zero rather than wrapping when the page start lies past a list that has shrunk.
    return fPageStart < fLocations.size() ? fLocations.size() - fPageStart : 0;
}

bool ASaveLocationMixin::UpdateCurrentLocationChoices()
{
    if (fScreen == nullptr)
        return false;
    AScreenManager::ScopedLock lock(Stack());
    // Old labels are cleared first so that keys left blank on this page do not keep the names from
    // the previous page.
    fScreen->ClearFButtonLabels();
    SetStickyLabels();
    const size_t count = StoresOnAndAfterPage();
    auto store = fLocations.begin();
    // The advance is clamped to the list size, so the iterator never moves past end().
    std::advance(store, static_cast<long>(std::min(fPageStart, fLocations.size())));
    for (int key = 0; key < kNumLocationsPerPage; ++key)
    {
        const AScreen::FButtonIndex index = static_cast<AScreen::FButtonIndex>(key);
        // With 5 stores and a page start of 3, count is 2: keys 0 and 1 show stores 3 and 4, and
        // key 2 stays blank and cannot be selected.
        const bool hasStore = static_cast<size_t>(key) < count;
        if (hasStore)
        {
            fScreen->SetFButtonLabel(DisplayName(*store), index);
            ++store;
        }
        // A key comes back into the cursor order when a later page puts a store on it.
        fScreen->SetFButtonWantsSelection(hasStore, index);
    }
    return count > 0;
}

void ASaveLocationMixin::SetStickyLabels()
{
    if (fScreen != nullptr)
        fScreen->SetFButtonLabel("Cancel", AScreen::kFButton4);
}

std::string ASaveLocationMixin::DisplayName(const AFilesystem& filesystem) const
{
    const AHardwareFileManager* manager = AHardwareFileManager::Installed();
    if (manager == nullptr)
        return filesystem.GetName();
    // The user store is checked before the device mount points, so it is labelled "User" wherever
    // it is mounted.
    if (filesystem == manager->GetUserFilesystem())
        return "User";
    try
    {
        // The first device root without a store ends the search.
        if (filesystem == manager->GetFilesystemFromMountPoint(AHardwareFileManager::CardOneMountPoint()))
            return "SD1";
        if (filesystem == manager->GetFilesystemFromMountPoint(AHardwareFileManager::CardTwoMountPoint()))
            return "SD2";
        if (filesystem == manager->GetFilesystemFromMountPoint(AHardwareFileManager::UsbMountPoint()))
            return "USB";
    }
    catch (const AFileException&)
    {
    }
    // A store on none of the known mount points, or a lookup that throws AFileException, falls
    // back to the store's own name.
    return filesystem.GetName();
}

void ASaveLocationMixin::ScrollBy(int n)
{
    AScreenManager::ScopedLock lock(Stack());
    // Backwards, the room is the number of stores before the page; forwards, it is the number from
    // the page start to the end.
    const size_t room = n < 0 ? std::min(fPageStart, fLocations.size()) : StoresOnAndAfterPage();
    // When there is no room, the method returns without relabelling the keys.
    if (room == 0)
        return;
    // The negation is done in long so that an n of INT_MIN does not overflow.
    const size_t magnitude = static_cast<size_t>(n < 0 ? -static_cast<long>(n) : n);
    // With 7 stores and a page start of 3, a move of +3 has room 4 and goes to 6; the next +3 has
    // room 1 and wraps to 0.
    if (magnitude < room)
        fPageStart = n < 0 ? fPageStart - magnitude : fPageStart + magnitude;
    else
        fPageStart = 0;
    UpdateCurrentLocationChoices();
}

void ASaveLocationMixin::PreviousPage()
{
    ScrollBy(-kNumLocationsPerPage);
}

void ASaveLocationMixin::NextPage()
{
    ScrollBy(kNumLocationsPerPage);
}

void ASaveLocationMixin::HandleFunctionButtonEvent(const AFirmwareEvent& event)
{
    // The page and cancel keys are checked before the store keys; key 4 and any other index fall
    // through to the "no storage" message.
    const int index = event.IntValue();
    if (index == kNextPageIndex)
    {
        NextPage();
        return;
    }
    if (index == kPreviousPageIndex)
    {
        PreviousPage();
        return;
    }
    if (index == kCancelIndex)
    {
        Cancel();
        return;
    }
    bool picked = false;
    {
        AScreenManager::ScopedLock lock(Stack());
        // The pick is decided under the lock, and End is called after the lock is released.
        picked = index >= 0 && index < kNumLocationsPerPage && static_cast<size_t>(index) < StoresOnAndAfterPage();
        fSelectedLocation = picked ? index : -1;
    }
    if (picked)
    {
        End(index);
        return;
    }
    AConfirmationScreen::Confirm("There is no storage at that location.", std::string(), "OK", nullptr, nullptr,
                                 nullptr);
}

void ASaveLocationMixin::Cancel()
{
    // The selection is cleared before End runs, so ValidLocationSelected is false inside End.
    fSelectedLocation = -1;
    End(kCancelIndex);
}

bool ASaveLocationMixin::ValidLocationSelected() const
{
    return fSelectedLocation >= 0;
}

AFilesystem ASaveLocationMixin::SelectedLocation() const
{
    AScreenManager::ScopedLock lock(Stack());
    // The store is found at page start plus key: a page start of 3 with key 1 gives the fifth
    // store (index 4). If the list has since shrunk below that index, an invalid store is
    // returned.
    if (fSelectedLocation < 0 || fPageStart + static_cast<size_t>(fSelectedLocation) >= fLocations.size())
        return AFilesystem::kInvalidFilesystem;
    auto store = fLocations.begin();
    std::advance(store, static_cast<long>(fPageStart) + fSelectedLocation);
    return *store;
}

int ASaveLocationMixin::SaveLocationCount() const
{
    AScreenManager::ScopedLock lock(Stack());
    return static_cast<int>(fLocations.size());
}

bool ASaveLocationMixin::SelectLocationWithMatchingGuid(const AFilesystem& filesystem)
{
    AScreenManager::ScopedLock lock(Stack());
    size_t position = 0;
    for (const AFilesystem& store : fLocations)
    {
        if (store.GetId() == filesystem.GetId())
        {
            // Store index 4 gives a page start of 3 and selects key 1.
            fPageStart = position - position % kNumLocationsPerPage;
            fSelectedLocation = static_cast<int>(position % kNumLocationsPerPage);
            return true;
        }
        ++position;
    }
    return false;
}

void ASaveLocationMixin::FormatCallback(bool, void*, void*)
{
}

void ASaveLocationMixin::ListenerMessage(const AListener::MessageInfo& info)
{
    // Messages with other ids are ignored, and a list-change message without an AFilesystemMessage
    // throws.
    if (info.fId != kMsgFilesystemListChanged)
        return;
    AFilesystemMessage message;
    if (!info.fEnvelope.GetMessage(message))
        throw AImplementationException("Envelope did not contain requested type.");
    std::cout << "Save location change to " << message.Filesystem() << "\n";
    // The rebuilt list shows its first page; the old selection index is kept even if it now points
    // at a different store.
    InitAndDisplayLocations();
    AFirmwareServices::Redraw(false);
}

std::vector<AFilesystem> ASaveLocationMixin::Locations() const
{
    AScreenManager::ScopedLock lock(Stack());
    // The caller gets a copy, so it can walk the list after the lock is released; the order is the
    // set's order.
    return std::vector<AFilesystem>(fLocations.begin(), fLocations.end());
}

int ASaveLocationMixin::PageStart() const
{
    AScreenManager::ScopedLock lock(Stack());
    return static_cast<int>(fPageStart);
}
