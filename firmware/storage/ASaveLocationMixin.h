#pragma once

#include "base/messages/AListener.h"
#include "base/files/AFilesystem.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

class AFirmwareEvent;
class AScreen;

// The store chooser of a save screen: the writable stores (the user store, cards, USB and
// writable packs) on the first three soft keys, three a page, "Cancel" on the fourth; the
// previous and next arrows page. Picking a store or cancelling calls End with the soft key's
// index. The list follows the stores coming and going (kMsgFilesystemListChanged).
//
// A mix-in: the screen derives from it besides its screen base, hands it its AScreen part,
// forwards its FunctionButton events to HandleFunctionButtonEvent and implements End, which
// may delete the screen (the chooser does nothing after calling it).
//
// Threads: the store-list message may arrive on another thread; the list, the page and the
// soft-key labels are changed only under the screen stack's lock, which the LCD's drawing
// holds too.
class ASaveLocationMixin : public AListener
{
public:
    static constexpr int kNumLocationsPerPage = 3;
    // Soft-key indexes of the chooser.
    static constexpr int kCancelIndex = 3;
    static constexpr int kPreviousPageIndex = 5;
    static constexpr int kNextPageIndex = 6;

    // Lists the stores, labels the screen's soft keys (when a screen is given) and listens for
    // store-list changes.
    explicit ASaveLocationMixin(AScreen* screen);
    ~ASaveLocationMixin() override;
    ASaveLocationMixin(const ASaveLocationMixin&) = delete;
    ASaveLocationMixin& operator=(const ASaveLocationMixin&) = delete;

    // The writable stores of the file manager, in identifier order; the page starts at the
    // first. The selection is kept.
    void InitializeSaveLocations();
    // InitializeSaveLocations, then the labels.
    bool InitAndDisplayLocations();
    // The labels of the current page: the stores on keys 0 to 2 (a key without a store is left
    // blank and out of the cursor order), "Cancel" on key 3. True when a screen is attached and
    // the page holds a store.
    bool UpdateCurrentLocationChoices();
    // "Cancel" on soft key 3.
    void SetStickyLabels();
    // The soft-key label of a store: "User", "SD1", "SD2", "USB" by where it is mounted, else
    // its own name.
    std::string DisplayName(const AFilesystem& filesystem) const;
    // Moves the page by n stores; past either end it goes back to the first page.
    void ScrollBy(int n);
    void PreviousPage();
    void NextPage();
    // Keys 0-2 pick the page's store, 3 cancels, 5 and 6 page; a key without a store says so.
    void HandleFunctionButtonEvent(const AFirmwareEvent& event);
    // No store selected, then End(3).
    void Cancel();
    bool ValidLocationSelected() const;
    // The picked store; AFilesystem::kInvalidFilesystem without a valid selection. A copy.
    AFilesystem SelectedLocation() const;
    int SaveLocationCount() const;
    // Selects the store with that identifier and moves the page to it (the labels are not
    // redrawn); false when it is not listed.
    bool SelectLocationWithMatchingGuid(const AFilesystem& filesystem);
    // Does nothing; the shape of a confirmation callback.
    static void FormatCallback(bool ok, void* first, void* second);
    // kMsgFilesystemListChanged: the list is read again and the first page shown.
    void ListenerMessage(const AListener::MessageInfo& info) override;
    // The user picked a store (0-2) or cancelled (3).
    virtual void End(int index) = 0;

    // The stores listed, in order, and the index of the page's first one.
    std::vector<AFilesystem> Locations() const;
    int PageStart() const;
    int SelectedIndex() const { return fSelectedLocation; }

private:
    // Stores from the page start to the end of the list.
    size_t StoresOnAndAfterPage() const;

    std::set<AFilesystem> fLocations;
    size_t fPageStart = 0;
    int fSelectedLocation = -1;
    AScreen* fScreen;
};
