/*
 * Shows the file browser screen on top of a parent mode controller and ends by giving the selected
 * file back to that parent, or by cancelling. Activate pushes fScreen and lights the mode LED;
 * HandleDeactivate and the destructor pop the screen and stop listening. BrowseObjects takes a
 * clone of the caller's file-list context, which this controller then owns and deletes, and
 * ListenerMessage refreshes that clone when the list of stores changes. Cursor and data events
 * move among a location header, a category row and file rows, each named by a negative property
 * index. Play auditions the selected sample through the parent's instrument.
 */
#include "firmware/core/framework/ABrowseModeController.h"

#include "base/messages/ABroadcaster.h"
#include "base/messages/AEnvelope.h"
#include "base/files/AFileMessage.h"
#include "engine/core/facade/CoreNotes.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/samples/Sample.h"
#include "firmware/storage/AAuditionSource.h"
#include "base/files/AHardwareFile.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/lcd/screens/AScreenManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    AScreenManager& Stack()
    {
        return *AScreenManager::Installed();
    }
}

// Row r gets identifier r - Rows(). With Rows() at 5, rows 0 to 4 become -5 to -1, so the starting
// selection of -fRows is row 0.
ABrowseModeController::ABrowseModeController(AModeController* parent, MajorMode kind)
    : AModeController(kind, parent), fRows(fScreen.NumRows()), fSelectedPropertyIndex(-static_cast<int>(fRows))
{
    for (unsigned row = 0; row < fRows; ++row)
        fScreen.SetRowIdentifier(row, static_cast<int32_t>(row) - Rows());
    ABroadcaster::AddListenerForMessage(kMsgFilesystemListChanged, this);
}

ABrowseModeController::~ABrowseModeController()
{
    // A store-list refresh on another thread must not find a controller going away.
    ABroadcaster::RemoveListener(this);
    // The screen was handed fContext, so it leaves the stack before that context is deleted.
    AScreenManager::Installed()->PopScreen(&fScreen);
    delete fContext;
}

void ABrowseModeController::Activate()
{
    AModeController::Activate();
    // The location header's identifier is MinPropertyIndex, one below the first row's.
    fScreen.LocationWidget().SetIdentifier(MinPropertyIndex());
    AScreenManager::Installed()->PushScreen(&fScreen, this);
    LightModeLed(GetModeType(), true);
}

void ABrowseModeController::Configure(const std::string& title, const AFilesystem&, const std::string& mode,
                                      bool offerFileAndEdit)
{
    // The filesystem argument is not used. When offerFileAndEdit is false, the File and Edit
    // labels are blank and HandleFunctionButtonPress ignores those buttons.
    AScreenManager::ScopedLock lock(Stack());
    fScreen.SetTitle(title);
    fScreen.SetMode(mode);
    fOfferFileAndEdit = offerFileAndEdit;
    fScreen.SetFButtonLabel(offerFileAndEdit ? "File" : "", AScreen::kFButton1);
    fScreen.SetFButtonLabel(offerFileAndEdit ? "Edit" : "", AScreen::kFButton2);
    fScreen.SetFButtonLabel("Load", AScreen::kFButton3);
    fScreen.SetFButtonLabel("Cancel", AScreen::kFButton4);
}

void ABrowseModeController::BrowseObjects(AFileList::AContext* context)
{
    {
        AScreenManager::ScopedLock lock(Stack());
        // A null context, or the one already held, keeps the current context. A new one is cloned
        // before the old one is deleted, so the caller keeps its own object.
        if (context != nullptr && context != fContext)
        {
            AFileList::AContext* clone = context->Clone();
            delete fContext;
            fContext = clone;
            // Only a newly taken context is narrowed to one group. Browsing again with the same
            // context keeps its filter.
            ShowOneGroup();
        }
        fScreen.BrowseObjects(fContext);
    }
    // Without any context there is nothing to select, and the listener order is left as it is.
    if (fContext == nullptr)
        return;
    // Listening again puts this controller after the file list in the broadcaster's order, so
    // a store coming or going is refreshed here once the list has followed it.
    ABroadcaster::RemoveListenerForMessage(kMsgFilesystemListChanged, this);
    ABroadcaster::AddListenerForMessage(kMsgFilesystemListChanged, this);
    SelectBrowsedObjectAtIndex(static_cast<int>(fContext->CurrentIndex()));
}

int ABrowseModeController::SelectBrowsedObjectAtIndex(int index)
{
    AScreenManager::ScopedLock lock(Stack());
    // A negative index leaves the selection alone and just returns the current property index.
    if (index >= 0)
    {
        const unsigned row = fScreen.SelectObjectAtIndex(static_cast<unsigned>(index));
        // The screen reports the row that now shows the object. Row 2 of 5 rows gives property
        // index -3.
        fSelectedPropertyIndex = static_cast<int>(row) - Rows();
    }
    return fSelectedPropertyIndex;
}

void ABrowseModeController::SelectCategory()
{
    AScreenManager::ScopedLock lock(Stack());
    // Row 0 is the category row.
    fScreen.SelectRow(0, true);
}

void ABrowseModeController::UpdateImpl(ADisplay& display)
{
    // Draws only while active, so a popped browser does not paint.
    if (Active())
        fScreen.Display(display);
}

void ABrowseModeController::WriteState(TiXmlElement&)
{
}

bool ABrowseModeController::HandleDeactivate(bool)
{
    ABroadcaster::RemoveListener(this);
    // Dropping the audition sample makes the next browse session load its sample again on Play.
    fAuditionSample.reset();
    AScreenManager::Installed()->PopScreen(&fScreen);
    LightModeLed(GetModeType(), false);
    FinishDeactivate();
    return true;
}

// ---- Events ----

bool ABrowseModeController::HandleEventImpl(const AFirmwareEvent& event)
{
    switch (event.Type())
    {
        case Play:
            // Auditions the selected file and consumes the event.
            HandlePlay();
            return true;
        case Stop:
            // The parent's transport stays as it is while a file is being chosen.
            return true;
        case FunctionButton:
            return HandleFunctionButtonPress(event.IntValue());
        case ChangeFile:
            HandleChangeFile(event);
            return true;
        case Cursor:
        case CursorStep:
            return HandleCursorEvents(event);
        case CursorButton:
        // The cursor button and Exit both cancel without handing a file to the parent.
        case Exit:
            return Cancel();
        case Data:
        case DataStep:
            return HandleDataEvents(event);
        case DataButton:
            // The data button loads, just like the Load function button.
            return EndWith(kLoad);
        case KeyPress:
            // The key handler's result decides whether the framework still handles the key.
            return HandleBrowseKeyPress(event);
        default:
            return false;
    }
}

bool ABrowseModeController::HandleFunctionButtonPress(int index)
{
    // Unlabelled File and Edit buttons, and any unknown index, are consumed without effect rather
    // than passed on.
    switch (index)
    {
        case AScreen::kFButton1:
            return fOfferFileAndEdit ? EndWith(kRename) : true;
        case AScreen::kFButton2:
            return fOfferFileAndEdit ? EndWith(kEdit) : true;
        case AScreen::kFButton3:
            return EndWith(kLoad);
        case AScreen::kFButton4:
            return Cancel();
        default:
            return true;
    }
}

void ABrowseModeController::HandlePlay()
{
    // Auditioning needs a parent that is an AAuditionSource; with any other parent, Play does
    // nothing.
    const AAuditionSource* source = dynamic_cast<const AAuditionSource*>(GetParentController());
    if (source == nullptr)
        return;
    AHardwareFile file;
    {
        AScreenManager::ScopedLock lock(Stack());
        file = fScreen.SelectedObject();
    }
    if (file == AHardwareFile::kInvalidFile)
        return;
    // The sample is loaded once per selected file and reused on later Plays of that file. A
    // missing file, or one that fails to load, leaves an empty holder. That file is not tried
    // again until the selection changes, and each Play then returns below without sound.
    if (file != fAuditionedFile || fAuditionSample == nullptr)
    {
        fAuditionedFile = file;
        fAuditionSample = std::make_unique<AuditionedSample>();
        if (file.Exists())
        {
            try
            {
                fAuditionSample->fSample.reset(D2Urod::Sample::load(ASampleFile(file)));
            }
            catch (const std::exception&)
            {
                fAuditionSample->fSample.reset(); // not a sample: nothing plays
            }
        }
    }
    const boost::shared_ptr<D2Urod::Instrument> instrument = source->AuditionInstrument();
    // No sound when the parent offers no instrument or the file gave no sample.
    if (!instrument || !fAuditionSample->Sample())
        return;
    // Sample mode's own instrument is left as it is: a copy plays the selected sample.
    boost::shared_ptr<D2Urod::Instrument> copy(new D2Urod::Instrument(*instrument));
    // Layer 0 of the copy is replaced with a layer built on the selected sample.
    copy->set_layer(boost::shared_ptr<D2Urod::InstrumentLayer>(new D2Urod::InstrumentLayer(fAuditionSample->Sample())),
                    0);
    Core::ClearPlayingNotes();
    // Called after ClearPlayingNotes, so the audition starts on a cleared set of playing notes.
    Core::TriggerInstrument(copy, 1.0f, 0, 0.0f, -1, 0, nullptr);
}

bool ABrowseModeController::HandleBrowseKeyPress(const AFirmwareEvent& event)
{
    const int key = event.IntValue();
    // Return loads. Tab, up and down return false so the framework turns them into steps; every
    // other key returns true and is swallowed.
    if (key == juce::KeyPress::returnKey)
        return EndWith(kLoad);
    // Tab and the arrows become cursor and data steps in the framework's key handling; no
    // other key does anything while browsing.
    return key != juce::KeyPress::tabKey && key != juce::KeyPress::upKey && key != juce::KeyPress::downKey;
}

void ABrowseModeController::HandleChangeFile(const AFirmwareEvent& event)
{
    // The event owns this message. It is deleted on every path: found or not, and even without a
    // context.
    AFileMessage* message = static_cast<AFileMessage*>(event.Data());
    if (message != nullptr && fContext != nullptr)
    {
        bool found = false;
        {
            AScreenManager::ScopedLock lock(Stack());
            // Only a file that the current context can select moves the selection on screen.
            found = fContext->Select(message->File());
        }
        if (found)
            SelectBrowsedObjectAtIndex(static_cast<int>(fContext->CurrentIndex()));
    }
    delete message;
}

bool ABrowseModeController::EndWith(Ending ending)
{
    // The file is read before the parent acts, because the parent may close this controller during
    // the call.
    AHardwareFile file;
    {
        AScreenManager::ScopedLock lock(Stack());
        file = fScreen.SelectedObject();
    }
    AModeController* parent = GetParentController();
    if (parent != nullptr)
    {
        switch (ending)
        {
            case kLoad:
                // The parent's Load, Rename and Edit calls each get the file read above, which may
                // be kInvalidFile when nothing is selected.
                parent->LoadFileFromBrowse(file);
                break;
            case kRename:
                parent->RenameFileFromBrowse(file);
                break;
            case kEdit:
                parent->EditFileFromBrowse(file);
                // Edit also broadcasts a mode-state change; if Cancel runs afterwards, it
                // broadcasts a second one.
                ABroadcaster::BroadcastMessage(kMsgModeStateChanged, AEnvelope());
                break;
        }
        // A parent that closed browse mode itself has ended it already.
        if (parent->GetChildController() != this)
            return true;
    }
    // A parent that kept this controller as its child, or no parent at all, ends here through
    // Cancel.
    return Cancel();
}

bool ABrowseModeController::Cancel()
{
    // Closed through the parent; nothing of this controller is touched afterwards.
    if (AModeController* parent = GetParentController())
        parent->DeleteChildController();
    else
        Deactivate(false);
    // Sent on both paths, after the controller may already be gone; the call uses no member.
    ABroadcaster::BroadcastMessage(kMsgModeStateChanged, AEnvelope());
    return true;
}

// ---- Cursor and data ----

int ABrowseModeController::MinPropertyIndex() const
{
    // ~Rows() equals -Rows() - 1, one below the first row's index: with 5 rows the header is -6.
    return ~Rows();
}

int ABrowseModeController::SelectedPropertyIndex() const
{
    return fSelectedPropertyIndex;
}

bool ABrowseModeController::SelectPagePropertyAtIndex(int index)
{
    AScreenManager::ScopedLock lock(Stack());
    const int location = MinPropertyIndex();
    if (index >= 0)
    {
        // Any non-negative index steps the list forward by exactly one and leaves
        // fSelectedPropertyIndex unchanged.
        fScreen.Step(1);
    }
    else if (index < location)
    {
        // Indices below the header step back by their distance from it. With the header at -6,
        // index -8 steps by -2.
        fScreen.Step(index - location);
    }
    else if (index == location)
    {
        // Selecting the header clears any function-button selection and moves the selection off
        // the current row, which stays where it is.
        fScreen.SelectFButton(static_cast<AScreen::FButtonIndex>(-1));
        fScreen.SelectLocation(true);
        fScreen.SelectRow(fScreen.SelectedRow(), false);
        fSelectedPropertyIndex = index;
    }
    else
    {
        fScreen.SelectLocation(false);
        fScreen.SelectFButton(static_cast<AScreen::FButtonIndex>(-1));
        // index + Rows() turns -5..-1 back into rows 0..4. The stored index changes only if the
        // screen accepts the row.
        if (fScreen.SelectRow(static_cast<unsigned>(index + Rows()), true))
            fSelectedPropertyIndex = index;
    }
    return true;
}

void ABrowseModeController::ShowOneGroup()
{
    // The "Group: " row names one group, so the list holds that group only: the group of the
    // current file, or of the first file when the current one is not listed.
    if ((fContext->EnabledSortKeys() & AFileList::AContext::kCategorySortOrder) != 0)
        return;
    fContext->FilterByCategory(AFileList::AContext::kAllCategories);
    const AHardwareFile current = fContext->CurrentFile();
    // Reselects the file that was current before the filter, when there is one.
    if (current != AHardwareFile::kInvalidFile)
        fContext->Select(current);
}

void ABrowseModeController::ShowFirstGroupOfStore()
{
    // The group shown before has no file on the store now chosen: its first group is shown
    // instead, rather than an empty list. A store without files keeps the group.
    if ((fContext->EnabledSortKeys() & AFileList::AContext::kCategorySortOrder) == 0)
        return;
    const std::string group = fContext->CategoryFilter();
    // Clearing the filter and then checking CurrentFile tells whether the new store has any file.
    // An empty store gets the old group back; otherwise the filter becomes kAllCategories.
    fContext->FilterByCategory(AFileList::AContext::kNoCategoryFilter);
    if (fContext->CurrentFile() == AHardwareFile::kInvalidFile)
        fContext->FilterByCategory(group);
    else
        fContext->FilterByCategory(AFileList::AContext::kAllCategories);
}

void ABrowseModeController::ScaleDataStepEventInfo(DataInfo* info, uint32_t modifiers, uint32_t when, bool& relative)
{
    // Every data step is scaled in kStepUnits, so turns count as whole steps.
    AModeController::ScaleDataStepEventInfo(info, modifiers, when, relative, AProperty::kStepUnits, 0.0f, true);
}

bool ABrowseModeController::SetSelectedProperty(const DataInfo* info, bool, bool)
{
    // With no context or no info, the event is consumed without effect.
    if (fContext == nullptr || info == nullptr)
        return true;
    // Only the sign of delta is used, and zero counts as forward, so each event moves exactly one
    // place however large the turn.
    const int direction = info->delta < 0.0f ? -1 : 1;
    AScreenManager::ScopedLock lock(Stack());
    if (fSelectedPropertyIndex == MinPropertyIndex())
    {
        // On the header, the data wheel moves to the previous or next store's location.
        const AFilesystem filesystem =
            direction < 0 ? fScreen.PreviousHeaderLocation() : fScreen.NextHeaderLocation();
        fContext->FilterByFilesystem(filesystem);
        // When the new store has nothing to show under the current filter, its first group is
        // tried before refreshing.
        if (fContext->Size(true) == 0)
            ShowFirstGroupOfStore();
        fScreen.Refresh();
    }
    else if (fScreen.SelectedRow() >= 1)
    {
        // Rows from 1 down hold files; the list steps by one.
        fScreen.Step(direction);
    }
    else
    {
        // Row 0 is the category row, so the data wheel changes the category by one.
        if (direction < 0)
            fContext->PreviousCategory(1);
        else
            fContext->NextCategory(1);
        fScreen.Refresh();
    }
    return true;
}

// ---- Realtime events and store changes ----

bool ABrowseModeController::HandleRealtimeEvent(const AFirmwareEvent& event)
{
    switch (event.Type())
    {
        case NoteOff:
        case NoteOn:
        case ControlChange:
        case PitchWheel:
            // Returning false lets these reach the parent, whose handling keeps its played notes
            // working during browsing.
            return false; // MIDI notes and controllers still play through the parent
        default:
            // Everything else stops here, pads and pitch bend too; what it carries is released.
            AFirmwareEvent::DeallocateData(event);
            return true;
    }
}

void ABrowseModeController::ListenerMessage(const AListener::MessageInfo& info)
{
    // Any message other than the store-list change is ignored.
    if (info.fId != kMsgFilesystemListChanged)
        return;
    {
        AScreenManager::ScopedLock lock(Stack());
        if (fContext != nullptr)
            fContext->Refresh();
        fScreen.Refresh();
    }
    // The redraw is requested after the screen manager's lock is released.
    AFirmwareServices::Redraw(false);
}
