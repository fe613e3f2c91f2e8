#pragma once

#include "base/messages/AListener.h"
#include "firmware/core/framework/AModeController.h"
#include "firmware/storage/ACategorizedBrowseScreen.h"
#include "firmware/storage/AFileList.h"
#include "base/files/AHardwareFile.h"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <string>

class AFilesystem;
namespace D2Urod
{
class Sample;
}

// Browse mode: the child mode in which the user picks a file of the kind the parent mode works
// on. It shows the categorized browse screen over its own copy of the browsing context the
// parent hands it, moves between the stores (the location selector in the header), the
// categories (the "Group: " row) and the files, and returns the chosen file to the parent
// through LoadFileFromBrowse ("Load", the data button, Return), RenameFileFromBrowse ("File")
// or EditFileFromBrowse ("Edit"). Each of these, and "Cancel" (the exit key, the cursor
// button), ends browse mode through the parent's DeleteChildController.
//
// The cursor runs over the location selector (MinPropertyIndex, -N - 1), the category row
// (-N) and the file rows (-N + 1 to -1), N being the screen's rows; stepping past the last
// file row scrolls forward, past the location selector back. The data dial moves the store,
// the category or the file under the cursor.
//
// Threads: events on the firmware thread; realtime events on the sender's; the store-list
// refresh on whichever thread reports a store coming or going. The screen and the context
// are changed under the screen stack's lock, which the LCD's drawing holds too.
class ABrowseModeController : public AModeController, public AListener
{
public:
    // Browser for files, SampleBrowser for samples; always opened as a child.
    explicit ABrowseModeController(AModeController* parent, MajorMode kind = Browser);
    ~ABrowseModeController() override;

    void Activate() override;
    // The title, the header's mode icon and whether "File" and "Edit" are offered; "Load" and
    // "Cancel" always are. The store is not used.
    void Configure(const std::string& title, const AFilesystem& filesystem, const std::string& mode,
                   bool offerFileAndEdit);
    // Browses a copy of the context (the parent keeps its own), from its current file on.
    void BrowseObjects(AFileList::AContext* context);
    // Shows and selects the file of that index of the range; the selected property index.
    int SelectBrowsedObjectAtIndex(int index);
    // The highlight on the category row.
    void SelectCategory();

    bool HandleRealtimeEvent(const AFirmwareEvent& event) override;
    // The browser keeps no state.
    void WriteState(TiXmlElement& element) override;
    bool HandleDeactivate(bool force) override;
    bool HandleEventImpl(const AFirmwareEvent& event) override;
    void UpdateImpl(ADisplay& display) override;
    bool SelectPagePropertyAtIndex(int index) override;
    int MinPropertyIndex() const override;
    int SelectedPropertyIndex() const override;
    bool SetSelectedProperty(const DataInfo* info, bool relative, bool rotation) override;
    // Whole steps: one file, category or store a step, ten with the cursor dial or shift held.
    void ScaleDataStepEventInfo(DataInfo* info, uint32_t modifiers, uint32_t when, bool& relative) override;
    using AModeController::ScaleDataStepEventInfo;
    // kMsgFilesystemListChanged: the list is read again and the LCD redrawn.
    void ListenerMessage(const AListener::MessageInfo& info) override;

    ACategorizedBrowseScreen& Screen() { return fScreen; }
    AFileList::AContext* Context() const { return fContext; }
    bool OffersFileAndEdit() const { return fOfferFileAndEdit; }
    // The sample last loaded for playing and its file; null and kInvalidFile before any.
    // A file loaded for auditioning; its engine sample is empty when the file is no sample.
    struct AuditionedSample
    {
        boost::shared_ptr<D2Urod::Sample> fSample;
        boost::shared_ptr<D2Urod::Sample> Sample() const { return fSample; }
    };
    const AuditionedSample* AuditionSample() const { return fAuditionSample.get(); }
    const AHardwareFile& AuditionedFile() const { return fAuditionedFile; }

private:
    enum Ending
    {
        kLoad,
        kRename,
        kEdit
    };

    bool HandleFunctionButtonPress(int index);
    // Plays the selected file when the parent is sample mode; a file already loaded is reused.
    void HandlePlay();
    bool HandleBrowseKeyPress(const AFirmwareEvent& event);
    void HandleChangeFile(const AFirmwareEvent& event);
    // Hands the selected file to the parent, then ends browse mode.
    bool EndWith(Ending ending);
    bool Cancel();
    // After a store change left the list empty: the store's first group, under the lock.
    void ShowFirstGroupOfStore();
    void ShowOneGroup();
    int Rows() const { return static_cast<int>(fRows); }

    ACategorizedBrowseScreen fScreen;
    AFileList::AContext* fContext = nullptr;
    std::unique_ptr<AuditionedSample> fAuditionSample;
    AHardwareFile fAuditionedFile;
    unsigned fRows;
    int fSelectedPropertyIndex;
    bool fOfferFileAndEdit = false;
};
