// Kit mode's life: construction, activation and leaving, the current kit and its lock, the
// settings document's "KitMode" element, the saved mode state and the event dispatch.

#include "firmware/modes/kit/mode/AKitModeController.h"

#include "firmware/leds/ALedManager.h"
#include "engine/core/facade/Core.h"
#include "base/messages/ABroadcaster.h"
#include "base/messages/AEnvelope.h"
#include "firmware/core/events/AEventAction.h"
#include "base/errors/AFileException.h"
#include "base/files/AFileMessage.h"
#include "base/util/Utility.h"
#include "base/xml/XmlUtil.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/lcd/screens/AProgressScreen.h"
#include "firmware/lcd/screens/AScreenManager.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/kit/mode/AAuditionKitScreen.h"
#include "firmware/modes/kit/mode/AEditKitScreen.h"
#include "firmware/modes/kit/mode/AKeyspanKitScreen.h"
#include "firmware/modes/kit/properties/KitPropertyHandlers.h"
#include "firmware/modes/model/sample/ASampleEditor.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "firmware/leds/UtilityLeds.h"
#include "firmware/core/events/AFirmwareServices.h"

#include <tinyxml.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <set>

namespace
{
    // A function-local static, created on first use; it guards the set of live controllers.
    std::mutex& LiveLock()
    {
        static std::mutex lock;
        return lock;
    }

    // Every kit-mode controller that exists: dialog callbacks that name one check it first.
    std::set<AKitModeController*>& LiveControllers()
    {
        // The set is allocated and never freed, so it still exists for a controller destroyed
        // during static destruction.
        static std::set<AKitModeController*>* controllers = new std::set<AKitModeController*>;
        return *controllers;
    }

    const char* const kKitLed = "Kit";
    const char* const kInstrumentLed = "Instrument";

    // Runs the kit and sample list refresh once a store came or went, on the firmware thread.
    class ARefreshListsAction : public AEventAction
    {
    public:
        // The action is made for the Redraw event type, and ListenerMessage posts a Redraw to get
        // it run.
        explicit ARefreshListsAction(AKitModeController* controller) : AEventAction(Redraw), fController(controller) {}

    protected:
        bool ExecuteImpl(const AFirmwareEvent&) override
        {
            // Returns false after refreshing the kit and sample lists.
            fController->ApplyStoreChange();
            return false;
        }

    private:
        AKitModeController* fController;
    };
}

// Dialog callbacks carry the controller as a void pointer; it is handed back only while it is
// still in the live set, and null once its destructor has run.
AKitModeController* AKitModeController::LiveController(void* controller)
{
    std::lock_guard<std::mutex> lock(LiveLock());
    AKitModeController* kit = static_cast<AKitModeController*>(controller);
    return LiveControllers().count(kit) != 0 ? kit : nullptr;
}

// Without an installed file manager there is no blank kit, and kInvalidFile is returned.
AHardwareFile AKitModeController::DefaultKit()
{
    AHardwareFileManager* manager = AHardwareFileManager::Installed();
    return manager != nullptr ? manager->GetNewKit() : AHardwareFile::kInvalidFile;
}

AHardwareFile AKitModeController::DefaultInstrument()
{
    AHardwareFileManager* manager = AHardwareFileManager::Installed();
    return manager != nullptr ? manager->GetNewInstrument() : AHardwareFile::kInvalidFile;
}

// fOtherLastFile starts as the blank kit in both submodes; ReadPersistentSettings replaces it
// later.
AKitModeController::AKitModeController(bool instrument, const AHardwareFile* kitFile, AModeController* parent)
    : AModeController(instrument ? MajorMode::Instrument : MajorMode::Kit, parent),
      fScreens{nullptr, nullptr, nullptr, nullptr},
      fCurrentScreen(kEditScreen),
      fDirty(false),
      fPadCopied(false),
      fNameClashCallback(nullptr),
      fKit(nullptr),
      fKitPathIndex(0),
      fInstrumentMode(instrument),
      fOtherLastFile(DefaultKit()),
      fCurrentPad(0),
      fCurrentNote(0),
      fUpperLayers(false),
      fCurrentLayer(0),
      fLayerEndVelocity(1.0f),
      fLastSampleFile(AHardwareFile::kInvalidFile),
      fCurrentPage(0),
      fSelectedProperty(0),
      fKitFileLayout(&sEmptyPropHandler),
      fEditLayout(&sEmptyPropHandler),
      fKeyspanLayout(&sEmptyPropHandler),
      fAutochopLayout(&sEmptyPropHandler),
      fLayouts{nullptr, nullptr, nullptr, nullptr},
      fMultiEditMode(0),
      fLockedKitFile(AHardwareFile::kInvalidFile),
      fSampleChild(nullptr)
{
    // The soft-key pages are laid out before the lock sets the submode and before the sample list
    // is read.
    LayoutPages();
    // With a valid file, the instrument flag is taken again from the file's path, overriding the
    // argument.
    LockWithKit(kitFile != nullptr ? *kitFile : AHardwareFile::kInvalidFile);
    RefreshSamplePathsList(); // the kit list is made on activation
    // The autochop chop start is bounded above by the chop end, and the end is bounded below by
    // the start.
    sAutochopChopStartHandler.SetUpperBound(&sAutochopChopEndHandler, false);
    sAutochopChopEndHandler.SetLowerBound(&sAutochopChopStartHandler, false);
    // The controller is registered only once it is fully built, so no callback can find it
    // half-made.
    std::lock_guard<std::mutex> lock(LiveLock());
    LiveControllers().insert(this);
}

AKitModeController::~AKitModeController()
{
    {
        // It is removed from the live set first, so a dialog answered after this point finds no
        // controller to act on.
        std::lock_guard<std::mutex> lock(LiveLock());
        LiveControllers().erase(this);
    }
    ABroadcaster::RemoveListener(this);
    // Off the screen stack first: from then on no realtime note reaches this controller.
    AScreenManager* screens = AScreenManager::Installed();
    for (AKitScreen* screen : fScreens)
        screens->PopScreen(screen);
    // Nothing keeps sounding on a mode that is gone: latched notes and auditioned notes are
    // released, and the kits they held are let go.
    try
    {
        // Exceptions from releasing notes are swallowed so the destructor continues to release the
        // kit and screens.
        fNoteHolder.FlushNotes(&fNotePlayer);
        fNotePlayer.AllNotesOff();
    }
    catch (const std::exception&)
    {
    }
    // The pointer is swapped out under the kit lock, and the reference is released only after the
    // lock is left.
    ADrumkit* kit = nullptr;
    {
        const juce::ScopedLock lock(fKitLock);
        kit = fKit;
        fKit = nullptr;
    }
    Release(kit);
    // Only three slots are deleted: the keyspan and autochop slots hold one object, so deleting
    // the fourth slot as well would free it twice.
    for (int i = 0; i < 3; ++i)
        delete fScreens[i];
}

void AKitModeController::Release(ADrumkit* kit)
{
    // A null kit is ignored.
    if (kit != nullptr)
        kit->ReleaseRef();
}

ADrumkit* AKitModeController::Kit() const
{
    // The lock covers only the read, and the caller gets no reference of its own.
    const juce::ScopedLock lock(fKitLock);
    return fKit;
}

// ---- Activation and leaving ----

void AKitModeController::Activate()
{
    // The base activation runs first; then the LED names are chosen so that this submode's LED is
    // lit and the other submode's LED stops blinking.
    AModeController::Activate();
    const char* key = fInstrumentMode ? kInstrumentLed : kKitLed;
    const char* other = fInstrumentMode ? kKitLed : kInstrumentLed;

    AHardwareFileManager* manager = AHardwareFileManager::Installed();
    if (manager != nullptr)
    {
        // Replaces the file list for the submode, freeing the previous list.
        fKitPaths.reset(fInstrumentMode ? manager->GetInstrumentList() : manager->GetKitList());
        // Reading the settings may select this submode's last file in the list and set the index
        // to 0.
        manager->ReadPersistentSettings(this);
    }
    else
    {
        UseDefaultSettings();
    }

    // As a child, for example under pattern mode, the controller opens straight into editing on
    // the edit screen with the pad name selected. It reloads only when there is no kit or the
    // current kit is not the locked file.
    if (IsChildController())
    {
        fEditing = true;
        SetScreenByIndex(kEditScreen);
        // -4 is a negative index, which DataButton presses ignore.
        fSelectedProperty = -4;
        if (AKitScreen* screen = CurrentScreen())
            screen->SelectPadName(true);
        ADrumkit* kit = Kit();
        if (kit == nullptr || kit->GetFile() != fLockedKitFile)
            LoadKitAndUpdatePage(fLockedKitFile);
        ShowPage(0);
        CurrentKitChanged();
        Utility::BlinkPad(fCurrentPad, false);
    }
    else
    {
        // At top level the controller starts outside editing.
        HandleExit();
    }

    const long size = fKitPaths ? static_cast<long>(fKitPaths->Size(true)) : 0;
    // Any index below the list size, -1 included, becomes 0; only an index at or past the size
    // becomes -1. For example, with 5 files both -1 and 0 give 0.
    fKitPathIndex = fKitPathIndex < size ? 0 : -1;
    if (!IsChildController())
        SelectKitPathIndex(fKitPathIndex);

    if (ALedManager* leds = ALedManager::Installed())
    {
        leds->BlinkLed(other, false);
        leds->LightLed(key, true, ALedManager::kContinuous);
    }
    // From here on, store changes reach ListenerMessage.
    ABroadcaster::AddListenerForMessage(kMsgFilesystemListChanged, this);
}

bool AKitModeController::HandleDeactivate(bool force)
{
    // A negative pad means none is selected, so there is no pad to stop blinking.
    if (fCurrentPad >= 0)
        Utility::BlinkPad(fCurrentPad, false);
    if (ALedManager* leds = ALedManager::Installed())
    {
        leds->LightLed(kKitLed, false, ALedManager::kContinuous);
        leds->LightLed(kInstrumentLed, false, ALedManager::kContinuous);
    }
    if (AHardwareFileManager* manager = AHardwareFileManager::Installed())
        manager->WritePersistentSettings(this);
    ADrumkit* kit = Kit();
    // With unsaved changes and no force, the dialog gets its own reference to the kit and
    // deactivation waits for the answer (false). Otherwise deactivation finishes now.
    if (kit != nullptr && IsDirty() && !force)
    {
        kit->AddRef();
        AConfirmationScreen::Confirm("\nExiting...\n\n\n\nDo you want to save your changes?", "No", "Yes",
                                     DoSaveCurrentBeforeDeactivate, this, kit);
        return false;
    }
    FinishDeactivate();
    return true;
}

// The dialog's kit reference is always released at the end, even when the controller is gone and
// only that release remains.
void AKitModeController::DoSaveCurrentBeforeDeactivate(bool ok, void* controller, void* kitPointer)
{
    ADrumkit* kit = static_cast<ADrumkit*>(kitPointer);
    AKitModeController* self = LiveController(controller);
    if (self != nullptr && kit != nullptr)
    {
        if (ok)
        {
            // A second reference is handed over to HandleSaveDeactivate, because the dialog's
            // reference is released below.
            kit->AddRef();
            self->HandleSaveDeactivate(kit);
        }
        else
        {
            // The pattern that plays a locked kit gets its saved state back.
            if (self->KitIsLocked())
                kit->Revert();
            self->FinishDeactivate();
        }
    }
    else if (self != nullptr)
    {
        self->FinishDeactivate();
    }
    Release(kit);
}

bool AKitModeController::WantsChildMode(MajorMode mode)
{
    // A parent never takes a child; a child takes only what the base allows; a top-level
    // controller also takes the pattern, sample and browser modes.
    if (IsParentController())
        return false;
    if (AModeController::WantsChildMode(mode))
        return true;
    if (IsChildController())
        return false;
    return mode == Pattern || mode == Sample || mode == Browser;
}

void AKitModeController::OnDeleteChildController()
{
    // The pointers are cleared before the base deletes the child, so they never point at a deleted
    // child.
    AModeController* sampleChild = fSampleChild;
    ASampleEditor* sampleEditor = fSampleEditor;
    fSampleChild = nullptr;
    fSampleEditor = nullptr;
    if (sampleChild != nullptr && sampleEditor != nullptr && GetChildController() == sampleChild)
    {
        // The sample the child ends with goes onto the current pad's layer; the blank sample it
        // started from was never saved and is not one.
        const AHardwareFile file = sampleEditor->EditedSampleFile();
        AHardwareFileManager* manager = AHardwareFileManager::Installed();
        // The file manager's blank new sample and a file that does not exist are skipped. Without
        // a manager, any existing file is assigned.
        if ((manager == nullptr || file != manager->GetNewSample()) && file.Exists())
            SetPadSample(fCurrentPad, file);
    }
    AModeController::OnDeleteChildController();
}

// Unlinks the child when it is the linked child, clears whichever pending pointer names it, then
// deletes it.
void AKitModeController::DropUnstartedChild(AModeController* child)
{
    if (child == nullptr)
        return;
    if (GetChildController() == child)
        RemoveFromAncestry();
    if (fSampleChild == child)
    {
        fSampleChild = nullptr;
        fSampleEditor = nullptr;
    }
    if (fPendingPatternChild == child)
        fPendingPatternChild = nullptr;
    delete child;
}

// ---- Locking and the current kit ----

bool AKitModeController::KitIsLocked() const
{
    return fLockedKitFile != AHardwareFile::kInvalidFile;
}

// An invalid file unlocks but keeps the instrument flag. A valid file sets the flag when its
// relative path starts with "instruments", as in "instruments/..."; any other path clears it.
void AKitModeController::LockWithKit(const AHardwareFile& file)
{
    fLockedKitFile = file;
    if (file != AHardwareFile::kInvalidFile)
        fInstrumentMode = file.GetRelativePath().compare(0, 11, "instruments") == 0;
}

bool AKitModeController::LockWithKit(ADrumkit* kit)
{
    if (kit == nullptr)
        return false;
    LockWithKit(kit->GetFile());
    // The new reference is the one AssignCurrentKit takes over.
    kit->AddRef();
    return AssignCurrentKit(kit);
}

bool AKitModeController::UseKit(ADrumkit* kit)
{
    // Only the kit of the locked file is accepted; any other kit is refused without taking a
    // reference.
    if (kit == nullptr || kit->GetFile() != fLockedKitFile)
        return false;
    kit->AddRef();
    return AssignCurrentKit(kit);
}

bool AKitModeController::AssignCurrentKit(ADrumkit* kit)
{
    // A null kit also empties the current slot, releases the previous kit and returns false. The
    // dirty flag is cleared only for a real kit, and the screen is refreshed only when one exists.
    ADrumkit* previous = nullptr;
    {
        // Only the swap is locked: a pad never waits for a kit load or a kit's destruction.
        const juce::ScopedLock lock(fKitLock);
        previous = fKit;
        fKit = kit;
    }
    if (kit != nullptr)
    {
        fDirty = false;
        if (CurrentScreen() != nullptr)
            CurrentKitChanged();
    }
    // Sounding notes hold references of their own, so the old kit lives as long as they do.
    Release(previous);
    return kit != nullptr;
}

void AKitModeController::CurrentKitChanged()
{
    ADrumkit* kit = Kit();
    AKitScreen* screen = CurrentScreen();
    // Does nothing without both a kit and a current screen.
    if (kit == nullptr || screen == nullptr)
        return;
    screen->SetKitName(kit->GetFile().GetFileBaseName());
    screen->SetHeaderLocation(kit->GetFile().GetFilesystem());
    ShowPage(fCurrentPage);
    if (Editing() || fCurrentScreen == kKeyspanScreen || fCurrentScreen == kAutochopScreen)
    {
        // The pad is cleared to -1 and then selected again, so SelectPad runs for the pad that was
        // already current.
        const int pad = fCurrentPad;
        fCurrentPad = -1;
        SelectPad(pad);
    }
}

bool AKitModeController::IsDirty() const
{
    if (const ASystemSettings* settings = ASystemSettings::Installed())
    {
        // In plug-in mode nothing counts as unsaved.
        if (settings->IsPlugInMode())
            return false;
    }
    return fDirty;
}

// ---- Settings ----

bool AKitModeController::WritePersistentSettings(TiXmlElement& element)
{
    // The file written is the blank file by default. With a valid list index it is the locked file
    // when locked, otherwise the list's current file. With no valid index it is the unreadable
    // kit's file, when one is remembered.
    AHardwareFile current = BlankFile();
    if (fKitPaths && fKitPathIndex >= 0 && static_cast<size_t>(fKitPathIndex) < fKitPaths->Size(true))
        current = KitIsLocked() ? fLockedKitFile : fKitPaths->CurrentFile();
    else if (fUnreadableKitFile != AHardwareFile::kInvalidFile)
        current = fUnreadableKitFile;
    // The element names swap with the submode, so both last files are always written. The function
    // always returns true.
    TiXmlElement own(fInstrumentMode ? "LastInstrument" : "LastKit");
    TiXmlElement other(fInstrumentMode ? "LastKit" : "LastInstrument");
    static_cast<TiXmlNode&>(own) << current;
    static_cast<TiXmlNode&>(other) << fOtherLastFile;
    element.InsertEndChild(own);
    element.InsertEndChild(other);
    return true;
}

bool AKitModeController::ReadPersistentSettings(TiXmlNode& node)
{
    // A missing element leaves the blank kit or blank instrument in place.
    AHardwareFile lastKit = DefaultKit();
    AHardwareFile lastInstrument = DefaultInstrument();
    if (TiXmlElement* kit = node.FirstChildElement("LastKit"))
        *kit >> lastKit;
    if (TiXmlElement* instrument = node.FirstChildElement("LastInstrument"))
        *instrument >> lastInstrument;
    const AHardwareFile& own = fInstrumentMode ? lastInstrument : lastKit;
    // The other submode's file is kept whether or not this submode's file is found.
    fOtherLastFile = fInstrumentMode ? lastKit : lastInstrument;
    const bool found = fKitPaths && own != AHardwareFile::kInvalidFile && fKitPaths->Select(own);
    if (found)
        fKitPathIndex = 0;
    return found;
}

void AKitModeController::UseDefaultSettings()
{
    // Activation loads the list's current file, or the blank kit when the list is empty: start
    // with the first factory kit when there is one.
    fKitPathIndex = -1;
    if (!fKitPaths)
        return;
    const AHardwareFile factoryKit = [this]() {
        // Scans the whole list in order and takes the first file stored on a factory filesystem.
        for (const AHardwareFile& file : fKitPaths->GetListSubset(0, static_cast<unsigned>(fKitPaths->Size(true))))
        {
            if (AHardwareFileManager::IsFactoryFilesystem(file.GetFilesystem()))
                return file;
        }
        return AHardwareFile::kInvalidFile;
    }();
    // When there is no factory kit, or selecting it fails, the list's current file is reset
    // instead.
    if (factoryKit == AHardwareFile::kInvalidFile || !fKitPaths->Select(factoryKit))
        fKitPaths->ResetCurrentFile(true);
}

// ---- Saved mode state ----

void AKitModeController::WriteState(TiXmlElement& element)
{
    // The kit's state is nested inside the Mode element only when a kit is current; the base state
    // is written after it.
    TiXmlElement mode("Mode");
    mode.SetAttribute("name", "Kit");
    mode.SetAttribute("submode", fInstrumentMode ? "Instrument" : "Kit");
    if (ADrumkit* kit = Kit())
    {
        TiXmlElement state(ADrumkit::RootNodeName());
        XmlUtil::SetFileAttributes(state, kit->GetFile());
        kit->WriteState(&state);
        mode.InsertEndChild(state);
    }
    element.InsertEndChild(mode);
    AModeController::WriteState(element);
}

bool AKitModeController::ApplyModeState(const TiXmlElement& mode)
{
    // A child keeps the kit it was locked to, so saved state is ignored.
    if (IsChildController())
        return true;
    const TiXmlElement* state = mode.FirstChildElement(ADrumkit::RootNodeName());
    if (state == nullptr)
        return true;
    AProgressScreen::Progress("Loading samples...", kMsgKitLoadProgress, nullptr, nullptr, nullptr, false, true);
    ADrumkit* kit = nullptr;
    try
    {
        // An AFileException means no kit; any other exception is not caught here.
        kit = ADrumkit::load(state, kMsgKitLoadProgress, nullptr, nullptr, nullptr);
    }
    catch (const AFileException&)
    {
        kit = nullptr;
    }
    // Posted in both outcomes, before the result is checked.
    AFirmwareServices::Post(AFirmwareEvent(KitDataLoadComplete, nullptr, 0, nullptr, kNoModifiers));
    if (kit != nullptr)
    {
        const char* path = state->Attribute("path");
        const char* store = state->Attribute("filesystem");
        // Missing path or filesystem attributes are taken as empty strings.
        const AHardwareFile file(path != nullptr ? path : "", store != nullptr ? store : "");
        kit->setName(file);
        // The restored kit is marked not writable.
        kit->setWritable(false);
        if (fKitPaths)
            fKitPaths->AddFile(kit->GetFile());
        fKitPathIndex = 0;
        // The notice text is built before AssignCurrentKit takes over the load's reference.
        const std::string unreadable = UnreadableSamplesText(kit);
        AssignCurrentKit(kit);
        if (!unreadable.empty())
            ShowNotice(unreadable);
    }
    return true;
}

// ---- Stores coming and going ----

void AKitModeController::ListenerMessage(const AListener::MessageInfo& info)
{
    if (info.fId != kMsgFilesystemListChanged)
        return;
    // The message may come on the GUI thread: the lists are read again, and a kit perhaps
    // loaded, on the firmware thread.
    if (fRefreshPosted.exchange(true))
        return;
    AddAction(new ARefreshListsAction(this));
    AFirmwareServices::Post(AFirmwareEvent(Redraw, nullptr, 0, nullptr, kNoModifiers));
}

void AKitModeController::ApplyStoreChange()
{
    fRefreshPosted.store(false);
    RefreshKitPathsList();
    RefreshSamplePathsList();
}

// ---- Multi-edit ----

void AKitModeController::SetMultiEditMode(FirmwareEventModifiers modifiers)
{
    // When both buttons are held, the kit button wins.
    if ((modifiers & kKitButtonPressed) != 0)
        fMultiEditMode = 1;
    else if ((modifiers & kInstrumentButtonPressed) != 0)
        fMultiEditMode = 2;
    else
        fMultiEditMode = 0;
}

void AKitModeController::SetMultiEditMode()
{
    SetMultiEditMode(GetCurrentKeyModifiers());
}

void AKitModeController::InstrumentIndicesForMultiEditMode(unsigned long& first, unsigned long& end) const
{
    switch (fMultiEditMode)
    {
        // The end index is exclusive. For bank 2, first is 24 and end is min(36, 98) = 36. For
        // bank 8, first is 96 and end is clamped to 98, so only notes 96 and 97 are covered.
        case 1:
            first = 12ul * BankIndex();
            end = std::min(first + 12ul, kMaxInstrumentIndex);
            break;
        case 2:
            first = 0;
            end = kMaxInstrumentIndex;
            break;
        default:
            first = fCurrentNote;
            end = fCurrentNote + 1;
            break;
    }
}

// ---- Drawing ----

void AKitModeController::UpdateImpl(ADisplay& display)
{
    // Nothing is drawn while the mode is inactive.
    if (!Active())
        return;
    if (AKitScreen* screen = CurrentScreen())
        screen->Display(display);
}

AKitScreen* AKitModeController::CurrentScreen() const
{
    // An index outside 0 to 3 gives null.
    return fCurrentScreen >= kEditScreen && fCurrentScreen <= kAutochopScreen ? fScreens[fCurrentScreen] : nullptr;
}

AEditKitScreen* AKitModeController::EditScreen() const
{
    // An unchecked cast; it relies on each slot holding that screen type.
    return static_cast<AEditKitScreen*>(fScreens[kEditScreen]);
}

AAuditionKitScreen* AKitModeController::AuditionScreen() const
{
    return static_cast<AAuditionKitScreen*>(fScreens[kAuditionScreen]);
}

AKeyspanKitScreen* AKitModeController::KeyspanScreen() const
{
    return static_cast<AKeyspanKitScreen*>(fScreens[kKeyspanScreen]);
}

// ---- Dispatch ----

bool AKitModeController::HandleEventImpl(const AFirmwareEvent& event)
{
    // Returning false leaves the event to other handlers; true means it was consumed here.
    switch (event.Type())
    {
        case Stop:
            return HandleStop(event);
        case NoteOff:
            // As a child, the LEDs are left alone, but the event's data is still freed.
            if (!IsChildController())
                UpdateLedsForNoteOff(event);
            else
                AFirmwareEvent::DeallocateData(event);
            return true;
        case NoteOn:
            if (!IsChildController())
                UpdateLedsForNoteOn(event);
            else
                AFirmwareEvent::DeallocateData(event);
            return true;
        case FunctionButton:
            HandleFunctionButtonPress(event.IntValue());
            return true;
        case ChangePadSample:
        {
            if (!Editing())
                return false;
            // The change is deleted once its pad and file are copied, before they are used.
            const APadSampleChange* change = static_cast<const APadSampleChange*>(event.Data());
            if (change != nullptr)
            {
                const int pad = change->PadIndex();
                const AHardwareFile file = change->SampleFile();
                delete change;
                // The pad is selected only when the sample was assigned.
                if (SetPadSample(pad, file))
                    SelectPad(pad);
            }
            return true;
        }
        case ChangeFile:
        {
            const AFileMessage* message = static_cast<const AFileMessage*>(event.Data());
            const AHardwareFile file = message != nullptr ? message->File() : AHardwareFile::kInvalidFile;
            // The file is copied out before the message is deleted. It goes to the current pad
            // while editing, otherwise it selects a kit.
            delete message;
            if (Editing())
                SetPadSample(fCurrentPad, file);
            else
                SelectKitPath(file);
            return true;
        }
        case FirmwareEventType::BankUp:
            ChangeBank(BankIndex() + 1);
            return true;
        case FirmwareEventType::BankDown:
            ChangeBank(BankIndex() - 1);
            return true;
        case Cursor:
        case CursorStep:
            return HandleCursorEvents(event);
        case Data:
        case DataStep:
            return HandleDataEvents(event);
        case DataButton:
            // Negative property indices have no function key to press.
            if (fSelectedProperty >= 0)
                HandleFunctionButtonPress(fSelectedProperty);
            return true;
        case PadPress:
            return HandlePadPress(event);
        case PadRelease:
            return HandlePadRelease(event);
        case Delete:
            HandleDelete();
            return true;
        case Edit:
            HandleEdit();
            return true;
        case Exit:
            HandleExit();
            return true;
        // InsertCopy, Save and ROLL are declined on the keyspan screen so that other handlers get
        // them.
        case InsertCopy:
            if (fCurrentScreen == kKeyspanScreen)
                return false;
            return HandleInsertCopy();
        case Save:
            if (fCurrentScreen == kKeyspanScreen)
                return false;
            HandleSave(nullptr);
            return true;
        case Rename:
            // Taken here, so that a parent below kit mode does not rename its own file too.
            HandleRenameKit();
            return true;
        case New:
            SelectKitPathIndex(-1);
            HandleEdit();
            return true;
        case Track:
        case TrackPress:
        case TrackRelease:
            return HandleTrackButton(event);
        case RollBegin:
        case RollEnd:
            if (fCurrentScreen == kKeyspanScreen)
                return false;
            SetRolling(event.Type() == RollBegin);
            return true;
        case HoldBegin:
            // HoldBegin toggles the latch; on the keyspan screen it is swallowed without effect.
            if (fCurrentScreen != kKeyspanScreen && fNoteHolder.ToggleHold())
                FlushHeldNotes();
            return true;
        case HoldEnd:
            return true;
        case HoldOn:
            // HoldOn and HoldOff send a HoldBegin only when the latch differs from what they ask
            // for, so they set the latch rather than toggle it.
            if (!fNoteHolder.Holding())
                HandleEventImpl(AFirmwareEvent(HoldBegin, nullptr, event.When(), nullptr, kNoModifiers));
            return true;
        case HoldOff:
            if (fNoteHolder.Holding())
                HandleEventImpl(AFirmwareEvent(HoldBegin, nullptr, event.When(), nullptr, kNoModifiers));
            return true;
        case UserDataPathChange:
            RefreshKitPathsList();
            // The kit list is refreshed, but false lets other handlers see the path change too.
            return false;
        case MouseDown:
            return HandleMouseDownEvent(event);
        default:
            return false;
    }
}
