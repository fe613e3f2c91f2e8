/*
 * Drives sample mode through four screens (audition, edit, record, trim), each with a paged layout
 * of soft-key and property handlers that the function buttons index by page and slot. Firmware
 * events are switched to handlers, and Exit moves between screens or, for a child controller,
 * hands control back to the parent. Work arriving from other threads is stored under fPendingLock:
 * broadcast volume and file-list messages, and drags of screen controls. Each such arrival posts
 * at most one Redraw event, and ApplyPending applies the stored work when that event reaches the
 * firmware thread. Activate builds the sample list and the screens before showing any screen.
 * Deactivation and the destructor release the timer, listeners and screens, and the destructor
 * also deletes the scratch sample files.
 */
#include "firmware/modes/sample/ASampleModeController.h"

#include "firmware/leds/ALedManager.h"
#include "firmware/leds/UtilityLeds.h"
#include "engine/core/facade/Core.h"
#include "engine/model/Instrument.h"
#include "engine/sampler/ADSR.h"
#include "base/errors/AAllocationException.h"
#include "base/messages/ABroadcaster.h"
#include "firmware/core/framework/ADeleteChildOnDeactivateEventAction.h"
#include "base/files/AFileMessage.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/lcd/screens/AScreenManager.h"
#include "base/util/Utility.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/lcd/widgets/AScreenHeader.h"
#include "firmware/midi/AMidiInput.h"
#include "firmware/core/events/APortTimer.h"
#include "firmware/modes/sample/properties/ASampleNonProperty.h"
#include "firmware/modes/sample/properties/ASampleSoftKeyFunction.h"
#include "firmware/modes/sample/screens/AAuditionSampleScreen.h"
#include "firmware/modes/sample/screens/AEditSampleScreen.h"
#include "firmware/modes/sample/screens/ARecordSampleScreen.h"
#include "firmware/modes/sample/screens/ATrimSampleScreen.h"
#include "firmware/core/framework/ABrowseModeController.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <exception>

namespace
{
    // Filler handler for the layouts. HandleFunctionButtonPress ignores a press that lands on it.
    const ASampleNonProperty sEmptyHandler("", nullptr);

    // Each soft key pairs a label with a controller member. HandleFunctionButtonPress calls the
    // member only for handlers of this type.
    const ASampleSoftKeyFunction sMoreHandler("More", &ASampleModeController::NextPage);
    const ASampleSoftKeyFunction sNewSampleHandler("New", &ASampleModeController::NewSample);
    const ASampleSoftKeyFunction sEditHandler("Edit", &ASampleModeController::HandleEdit);
    const ASampleSoftKeyFunction sBrowseHandler("Browse", &ASampleModeController::HandleBrowse);
    const ASampleSoftKeyFunction sFileHandler("File", &ASampleModeController::HandleRename);
    const ASampleSoftKeyFunction sReverseHandler("Reverse", &ASampleModeController::HandleReverse);
    const ASampleSoftKeyFunction sTrimHandler("Trim", &ASampleModeController::HandleEnterTrim);
    const ASampleSoftKeyFunction sNormalizeHandler("Normalize", &ASampleModeController::HandleNormalize);
    const ASampleSoftKeyFunction sAmplifyHandler("Amplify", &ASampleModeController::HandleAmplify);
    const ASampleSoftKeyFunction sTimeStretchHandler("Time Stretch", &ASampleModeController::HandleTimeStretch);
    const ASampleSoftKeyFunction sPitchShiftHandler("Pitch Shift", &ASampleModeController::HandlePitchShift);
    const ASampleSoftKeyFunction sRecordHandler("Record", &ASampleModeController::HandleEnterRecord);
    const ASampleSoftKeyFunction sAutochopHandler("Autochop", &ASampleModeController::HandleAutochop);
    const ASampleSoftKeyFunction sTrimOkHandler("OK", &ASampleModeController::CompleteTrim);
    const ASampleSoftKeyFunction sTrimCancelHandler("Cancel", &ASampleModeController::CancelTrim);

    // With no LED manager installed, nothing is lit.
    void LightLed(const char* name, bool on)
    {
        if (ALedManager* leds = ALedManager::Installed())
            leds->LightLed(name, on, ALedManager::kContinuous);
    }
}

ASampleFile ASampleModeController::DefaultSample()
{
    // Computed once, on the first call. If no file manager exists at that moment, the value stays
    // a default ASampleFile for the rest of the run.
    static const ASampleFile sample = AHardwareFileManager::Installed() != nullptr
                                          ? AHardwareFileManager::Installed()->GetEmptySample()
                                          : ASampleFile();
    return sample;
}

// ---------------------------------------------------------------------------------------------
// Construction

ASampleModeController::ASampleModeController(const AHardwareFile* file, AModeController* parent)
    : AEditableObjectController<ASample>(AModeController::Sample, nullptr, parent),
      fInstrument(new D2Urod::Instrument("", "", new D2Urod::ADSR(0.0f, 0.0f, 1.0f, 1000.0f))),
      fAuditionLayout(&sEmptyHandler), fEditLayout(&sEmptyHandler), fRecordLayout(&sEmptyHandler),
      fTrimLayout(&sEmptyHandler)
{
    AHardwareFileManager* files = AHardwareFileManager::Installed();
    // The controller starts on the storage's empty sample, or on a default file when there is no
    // file manager.
    fObject = new ASample(files != nullptr ? AHardwareFile(files->GetEmptySample()) : AHardwareFile());
    // The layouts are indexed by screen index, so fScreenIndex alone picks the layout for function
    // keys and gauge updates.
    fLayouts[kEditScreen] = &fEditLayout;
    fLayouts[kAuditionScreen] = &fAuditionLayout;
    fLayouts[kRecordScreen] = &fRecordLayout;
    fLayouts[kTrimScreen] = &fTrimLayout;
    if (file != nullptr)
        LockSample(*file);
    LayoutPages();
    ABroadcaster::AddListenerForMessage(kMsgVolumeChanged, this);
    ABroadcaster::AddListenerForMessage(kMsgFilesystemListChanged, this);
    fInstrument->set_fx_level(1.0f, 2);
    fInstrument->set_fx_level(0.0f, 1);
    fInstrument->set_fx_level(0.0f, 0);
}

ASampleModeController::~ASampleModeController()
{
    // The listener and timer registrations are removed first, so no callback reaches the
    // controller while it is torn down.
    ABroadcaster::RemoveListener(this);
    if (APortTimer* timer = APortTimer::FirmwareTimer())
        timer->RemoveTimerClient(this);
    // Unlike HandleDeactivate, which goes through HandleStop, this stops the engine and export
    // directly.
    if (fRecording)
    {
        Core::Stop();
        Core::TerminateExport();
        fRecording = false;
    }
    AScreenManager::Installed()->PopScreen(ShownScreen());
    // Each screen is popped from the screen manager before it is deleted, and its slot is cleared.
    for (ASampleScreen*& screen : fScreens)
    {
        AScreenManager::Installed()->PopScreen(screen);
        delete screen;
        screen = nullptr;
    }
    if (AHardwareFileManager* files = AHardwareFileManager::Installed())
    {
        for (const ASampleFile& scratch :
             {files->GetBackupSample(), files->GetUndoSample(), files->GetTempRecordingFile()})
        {
            // Each scratch file is deleted on its own, so one failure does not stop the others,
            // and no exception leaves the destructor.
            try
            {
                scratch.DeleteOnDisk();
            }
            catch (const std::exception&)
            {
            }
        }
    }
}

void ASampleModeController::LayoutPages()
{
    // Every layout is cleared before it is filled, so calling this again does not duplicate
    // handlers.
    fAuditionLayout.ClearHandlers();
    for (const ASamplePropertyHandler* handler : {&sFileHandler, &sEditHandler, &sNewSampleHandler, &sBrowseHandler})
        fAuditionLayout.AppendHandler(handler);
    fEditLayout.ClearHandlers();
    for (const ASamplePropertyHandler* handler :
         {&sRecordHandler, &sReverseHandler, &sTrimHandler, &sNormalizeHandler, &sAmplifyHandler,
          &sTimeStretchHandler, &sPitchShiftHandler, &sAutochopHandler})
        fEditLayout.AppendHandler(handler);
    fRecordLayout.ClearHandlers();
    fRecordLayout.AppendHandlers(ASample::PropertiesBegin(), ASample::PropertiesEnd());
    fRecordLayout.AppendHandler(&sEditHandler);
    fRecordLayout.AppendHandler(&sAutochopHandler);
    fTrimLayout.ClearHandlers();
    for (const char* name : {"Start Point", "End Point", "Auto Trim", "View"})
        fTrimLayout.AppendHandler(*ASample::TrimPropertyNamed(name));
    fTrimLayout.AppendHandler(&sTrimCancelHandler);
    fTrimLayout.AppendHandler(&sTrimOkHandler);
}

void ASampleModeController::CreateScreens()
{
    // Only missing screens are built, so a second Activate reuses the existing ones. The audition
    // screen is the one screen not registered as a control source.
    if (fScreens[kRecordScreen] == nullptr)
    {
        ARecordSampleScreen* screen = new ARecordSampleScreen();
        screen->SetSampleNameIdentifier(kSampleNameIndex);
        screen->SetSampleCategoryIdentifier(kCategoryIndex);
        screen->SetInputGainIdentifierString("Inp. Gain", -9);
        screen->SetVerbSendIdentifierString("Verb Send", -10);
        screen->SetFreakSendIdentifierString("Freak Send", -11);
        screen->SetDelaySendIdentifierString("Delay Send", -12);
        screen->AddControlListener(this);
        fScreens[kRecordScreen] = screen;
    }
    if (fScreens[kEditScreen] == nullptr)
    {
        AEditSampleScreen* screen = new AEditSampleScreen();
        screen->SetSampleNameIdentifier(kSampleNameIndex);
        screen->SetSampleCategoryIdentifier(kCategoryIndex);
        screen->AddControlListener(this);
        fScreens[kEditScreen] = screen;
    }
    if (fScreens[kTrimScreen] == nullptr)
    {
        ATrimSampleScreen* screen = new ATrimSampleScreen();
        screen->SetSampleNameIdentifier(kSampleNameIndex);
        screen->SetWaveDisplayIdentifier(-9);
        screen->AddControlListener(this);
        fScreens[kTrimScreen] = screen;
    }
    if (fScreens[kAuditionScreen] == nullptr)
    {
        AAuditionSampleScreen* screen = new AAuditionSampleScreen();
        screen->SetSampleNameIdentifier(kSampleNameIndex);
        screen->SetSampleCategoryIdentifier(kCategoryIndex);
        fScreens[kAuditionScreen] = screen;
    }
}

// ---------------------------------------------------------------------------------------------
// Activation and leaving

void ASampleModeController::Activate()
{
    // Screens must exist before any SetScreenByIndex call, because that call does nothing for a
    // screen slot that is still null.
    AModeController::Activate();
    if (AHardwareFileManager* files = AHardwareFileManager::Installed())
    {
        fSampleList.reset(files->SampleNameList());
        if (fSampleList)
            fSampleList->Select(DefaultSample());
    }
    CreateScreens();
    if (APortTimer* timer = APortTimer::FirmwareTimer())
    {
        try
        {
            timer->AddTimerClient(this, 33);
        }
        catch (const std::exception&)
        {
            // No timer: the meters stay still.
        }
    }
    // As a child, the controller reloads its locked sample or, without one, goes straight to
    // recording.
    if (IsChildController())
    {
        if (fLockedSampleFile != AHardwareFile::kInvalidFile)
            LockSample(fLockedSampleFile);
        else
            HandleEnterRecord();
    }
    else
    {
        // At the top level, the lock is dropped and the list's current sample is loaded, with -1
        // when there is no list. HandleExit then runs its non-child branch with no lock, so it
        // shows the audition screen with fEditing false.
        fLockedSampleFile = AHardwareFile::kInvalidFile;
        SetSampleByIndex(fSampleList ? static_cast<int>(fSampleList->CurrentIndex()) : -1);
        fScreenIndex = kAuditionScreen;
        FinishLoad();
        HandleExit();
        SelectPagePropertyAtIndex(kCategoryIndex);
    }
    LightLed("Sample", true);
}

bool ASampleModeController::HandleDeactivate(bool force)
{
    LightLed("Sample", false);
    if (APortTimer* timer = APortTimer::FirmwareTimer())
        timer->RemoveTimerClient(this);
    // Leaving during a take stops it and keeps it.
    if (fRecording)
        HandleStop();
    // This runs after a running take is stopped, and before the shown screen is popped and the
    // base class deactivates.
    AutoenableThru(fThruAutoenabled);
    fRecordScreenShown = false;
    AScreenManager::Installed()->PopScreen(ShownScreen());
    return AEditableObjectController<ASample>::HandleDeactivate(force);
}

void ASampleModeController::HandleExit()
{
    LightLed("Record", false);
    // A child outside the trim screen queues an action on the parent to delete this child, then
    // deactivates.
    if (fScreenIndex != kTrimScreen && IsChildController())
    {
        GetParentController()->AddAction(new ADeleteChildOnDeactivateEventAction(GetParentController()));
        Deactivate(false);
    }
    else
    {
        fRecordArmed = false;
        MajorScreenIndex next;
        // Otherwise the next screen is chosen: trim returns to edit, no locked sample returns to
        // audition, and a locked sample returns to record. The sample-name property and page 0 are
        // then selected.
        if (fScreenIndex == kTrimScreen)
        {
            next = kEditScreen;
            fEditing = true;
        }
        else if (fLockedSampleFile == AHardwareFile::kInvalidFile)
        {
            next = kAuditionScreen;
            fEditing = false;
        }
        else
        {
            next = kRecordScreen;
            fEditing = true;
        }
        SetScreenByIndex(next);
        fSelectedPropertyIndex = kSampleNameIndex;
        CallSelector(kSampleNameIndex, true);
        ShowPage(0);
        RefreshCurrentSample(false);
    }
    // Broadcast on both branches, including when a child leaves.
    ABroadcaster::BroadcastMessage(kMsgModeStateChanged, AEnvelope());
}

bool ASampleModeController::WantsChildMode(MajorMode mode)
{
    // Browser children are accepted in addition to whatever the base class wants.
    return AModeController::WantsChildMode(mode) || mode == Browser || mode == SampleBrowser;
}

bool ASampleModeController::ActivateBrowseChild(AModeController* child)
{
    // A child that is not a browser is refused with false.
    ABrowseModeController* browser = dynamic_cast<ABrowseModeController*>(child);
    if (browser == nullptr)
        return false;
    browser->Activate();
    // The category filter is reset, so the browser lists every sample.
    if (fSampleList)
        fSampleList->FilterByCategory(AFileList::AContext::kAllCategories);
    // With no list, the filesystem comes from an invalid file.
    const AHardwareFile current = fSampleList ? fSampleList->CurrentFile() : AHardwareFile::kInvalidFile;
    browser->Configure("BROWSE SAMPLES", current.GetFilesystem(), AScreenHeader::kSampleModeIconId, true);
    if (fSampleList)
        browser->BrowseObjects(fSampleList.get());
    return true;
}

// ---------------------------------------------------------------------------------------------
// Screens

void ASampleModeController::SetScreenByIndex(MajorScreenIndex index)
{
    // For an index out of range or a screen not yet created, the shown screen stays as it is, but
    // UpdateScreenSample still runs.
    if (index >= 0 && index <= kTrimScreen && fScreens[index] != nullptr)
    {
        AScreenManager::Installed()->PopScreen(ShownScreen());
        fScreenIndex = index;
        fRecordScreenShown = index == kRecordScreen;
        fScreens[index]->SetDirty();
        AScreenManager::Installed()->PushScreen(fScreens[index], this);
    }
    UpdateScreenSample();
}

void ASampleModeController::UpdateImpl(ADisplay& display)
{
    if (Active() && ShownScreen() != nullptr)
        ShownScreen()->Display(display);
}

// ---------------------------------------------------------------------------------------------
// Events

bool ASampleModeController::HandleEventImpl(const AFirmwareEvent& event)
{
    // Most events are consumed with true. UserDataPathChange and Redraw do their work and still
    // return false.
    switch (event.Type())
    {
        case Play:
            return HandlePlay();
        case Stop:
            HandleStop();
            return true;
        case Record:
            return HandleRecord();
        case RecordOn:
            // RecordOn and RecordOff call HandleRecord only when the recording state differs, so a
            // repeated RecordOn does not stop a take.
            if (!fRecording)
                HandleRecord();
            return true;
        case RecordOff:
            if (fRecording)
                HandleRecord();
            return true;
        case NoteOff:
            HandleNoteOff(event);
            return true;
        case NoteOn:
            HandleNoteOn(event);
            return true;
        case FunctionButton:
            return HandleFunctionButtonPress(event.IntValue());
        case ChangeFile:
        {
            // The controller owns the event's message and deletes it after copying the file. A
            // null message selects an invalid file.
            const AFileMessage* message = static_cast<const AFileMessage*>(event.Data());
            const AHardwareFile file = message != nullptr ? message->File() : AHardwareFile::kInvalidFile;
            delete message;
            SelectSamplePath(file);
            return true;
        }
        case Cursor:
        case CursorStep:
            return HandleCursorEvents(event);
        case Data:
        case DataStep:
            return HandleDataEvents(event);
        case DataButton:
            // Acts as a press of the selected property's function key, but only when a property is
            // selected.
            if (fSelectedPropertyIndex >= 0)
                HandleFunctionButtonPress(fSelectedPropertyIndex);
            return true;
        case PadPress:
            HandlePadPress(event);
            return true;
        case PadRelease:
            HandlePadRelease(event);
            return true;
        case Delete:
            return HandleDelete();
        case Edit:
            HandleEdit();
            return true;
        case Exit:
            HandleExit();
            return true;
        case InsertCopy:
            return HandleInsertCopy();
        case Save:
            return HandleSave();
        case Undo:
            return HandleUndo();
        case Rename:
            HandleRename();
            return true;
        case New:
            HandleNew();
            return true;
        case ::Track:
            return HandleTrackButton(event.IntValue());
        case UserDataPathChange:
            RefreshSamplePathList();
            return false;
        case Redraw:
            ApplyPending();
            return false;
        default:
            return false;
    }
}

bool ASampleModeController::HandleRealtimeEventImpl(const AFirmwareEvent& event)
{
    // Pads make no sound in sample mode; they are taken so that a parent mode does not play them.
    return event.Type() == PadPress || event.Type() == PadRelease;
}

void ASampleModeController::HandleNoteOn(const AFirmwareEvent& event)
{
    const AMidiInput::MidiEventData* data = static_cast<const AMidiInput::MidiEventData*>(event.Data());
    // Velocity is scaled to 0 to 1: 127 gives 1.0 and 64 gives about 0.504. The event data is
    // deleted here either way.
    if (data != nullptr)
        TriggerSample(data->data1, static_cast<float>(data->data2) / 127.0f);
    delete data;
}

void ASampleModeController::HandleNoteOff(const AFirmwareEvent& event)
{
    const AMidiInput::MidiEventData* data = static_cast<const AMidiInput::MidiEventData*>(event.Data());
    if (data != nullptr)
        TriggerSample(data->data1, 0.0f);
    delete data;
}

void ASampleModeController::TriggerSample(unsigned long, float)
{
    // The sample is heard through the Play key and the browser; notes stay silent.
}

void ASampleModeController::HandlePadPress(const AFirmwareEvent& event)
{
    const PadInfo* info = static_cast<const PadInfo*>(event.Data());
    // Pads only light up. The pad data is owned by this handler and deleted.
    if (info != nullptr)
        Utility::LightPad(info->pad, true, -1);
    delete info;
}

void ASampleModeController::HandlePadRelease(const AFirmwareEvent& event)
{
    const PadInfo* info = static_cast<const PadInfo*>(event.Data());
    if (info != nullptr)
        Utility::LightPad(info->pad, false, -1);
    delete info;
}

bool ASampleModeController::HandleFunctionButtonPress(int index)
{
    // Keys 6 and 5 page forward and back. Negative keys, key 4 and keys above 6 are swallowed, so
    // only slots 0 to 3 of a page reach a handler.
    if (index == 6)
    {
        NextPage();
        return true;
    }
    if (index == 5)
    {
        PreviousPage();
        return true;
    }
    if (index < 0 || index > 3)
        return true;
    const ASamplePropertyHandler* handler = fLayouts[fScreenIndex]->HandlerAt(fPageIndex, index);
    if (handler == nullptr || handler == &sEmptyHandler)
        return true;
    if (handler->Selectable())
        SelectPagePropertyAtIndex(index);
    // On the edit screen, every key except More is refused for a read-only sample unless it is
    // named "NewSample". If the check throws, the key runs anyway.
    if (fScreenIndex == kEditScreen && handler != &sMoreHandler)
    {
        try
        {
            if (Sample() != nullptr && !Sample()->Writable() && Sample()->Name() != "NewSample")
            {
                ShowMessage("This sample is read-only. Make a copy to perform edits.");
                return true;
            }
        }
        catch (const std::exception&)
        {
            // The key runs.
        }
    }
    // Only soft-key functions run code. Other handlers are just selected above.
    if (const ASampleSoftKeyFunction* function = dynamic_cast<const ASampleSoftKeyFunction*>(handler))
        (*function)(this);
    return true;
}

void ASampleModeController::ShowMessage(const std::string& message)
{
    AConfirmationScreen::Confirm(message, "", "OK", nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Other threads

void ASampleModeController::ListenerMessage(const AListener::MessageInfo& info)
{
    // Any thread: noted here, applied on the firmware thread.
    {
        std::lock_guard<std::mutex> lock(fPendingLock);
        // An unknown message returns before any Redraw is posted.
        if (info.fId == kMsgVolumeChanged)
            fVolumeChanged = true;
        else if (info.fId == kMsgFilesystemListChanged)
            fFileListChanged = true;
        else
            return;
    }
    // exchange() lets only the first arrival post a Redraw. ApplyPending clears the flag under the
    // lock, so work that arrives later posts a new one.
    if (!fRedrawPosted.exchange(true))
        AFirmwareServices::Post(AFirmwareEvent(Redraw, nullptr, 0, nullptr, kNoModifiers));
}

void ASampleModeController::ScreenControlChanged(float value, float delta, std::string identifier)
{
    // The GUI thread: the newest drag of each control waits for the firmware thread.
    {
        std::lock_guard<std::mutex> lock(fPendingLock);
        // Drags of the same control are merged: the value is replaced and the deltas are summed.
        // For example, (0.4, +0.1) then (0.5, +0.1) becomes (0.5, +0.2).
        auto found = fControlChanges.find(identifier);
        if (found == fControlChanges.end())
            fControlChanges[identifier] = ControlChange{value, delta};
        else
            found->second = ControlChange{value, found->second.fDelta + delta};
    }
    if (!fRedrawPosted.exchange(true))
        AFirmwareServices::Post(AFirmwareEvent(Redraw, nullptr, 0, nullptr, kNoModifiers));
}

void ASampleModeController::ApplyPending()
{
    std::map<std::string, ControlChange> changes;
    bool meter = false;
    float levels[4];
    std::string length;
    bool volume = false;
    bool files = false;
    {
        // Everything is taken in one locked snapshot, then applied without holding the lock, so
        // other threads can keep queuing while screens update.
        std::lock_guard<std::mutex> lock(fPendingLock);
        fRedrawPosted = false;
        changes.swap(fControlChanges);
        meter = fMeterPending;
        fMeterPending = false;
        for (int k = 0; k < 4; ++k)
            levels[k] = fMeter[k];
        length.swap(fPendingLength);
        volume = fVolumeChanged;
        fVolumeChanged = false;
        files = fFileListChanged;
        fFileListChanged = false;
    }
    // File-list and control changes apply even when the mode is inactive. Screen updates happen
    // only when active and a screen is shown.
    if (files)
        RefreshSamplePathList();
    for (const auto& change : changes)
        ApplyControlChange(change.first, change.second);
    ASampleScreen* screen = ShownScreen();
    if (screen == nullptr || !Active())
        return;
    // Meter levels and length reach only the record screen. On other screens they are dropped,
    // since their pending state was already cleared.
    if (meter && fScreenIndex == kRecordScreen)
        screen->SetInputLevel(levels[0], levels[1], levels[2], levels[3]);
    if (!length.empty() && fScreenIndex == kRecordScreen)
        screen->SetSampleLength(length);
    if (volume)
    {
        // The input-gain value is redrawn in each of the current page's four slots that holds the
        // gain handler.
        const ASamplePropertyHandler* gain = *ASample::PropertyNamed("Inp. Gain");
        UpdateScreenGauges(gain);
        for (int slot = 0; slot < 4; ++slot)
            if (fLayouts[fScreenIndex]->HandlerAt(fPageIndex, slot) == gain)
                DisplayPropertyValue(gain, slot);
    }
}
