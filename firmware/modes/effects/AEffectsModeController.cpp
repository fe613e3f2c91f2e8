/*
 * Drives the effects mode for one bus through two screens: an audition screen whose four soft keys
 * rename, edit, create a preset or switch the bus, and an edit screen that pages through the
 * preset's property handlers two at a time beside two fixed slots. Screens are allocated on
 * activation and pushed and popped through the installed screen manager; firmware events reach
 * HandleEventImpl, which routes them to key, data and cursor handlers. A selection index of -2 or
 * -1 picks the preset-name or effect-name field and 0 to 3 picks a soft-key slot whose handler
 * sits in fPageProperties. Gauge drags and store changes arrive off the firmware thread and are
 * queued as actions that run on it. Mode state is written to and read back from XML.
 */
#include "firmware/modes/effects/AEffectsModeController.h"

#include "base/messages/ABroadcaster.h"
#include "base/messages/AEnvelope.h"
#include "firmware/core/events/AEventAction.h"
#include "base/files/AFileMessage.h"
#include "base/errors/AAllocationException.h"
#include "firmware/core/framework/ValueFormatters.h"
#include "base/xml/XmlUtil.h"
#include "firmware/modes/effects/AAuditionEffectPresetScreen.h"
#include "firmware/modes/effects/AEditEffectPresetScreen.h"
#include "firmware/modes/effects/AEffectPresetFile.h"
#include "firmware/modes/effects/AEffectPresetNonProperty.h"
#include "firmware/modes/effects/AEffectPresetPropertyHandler.h"
#include "firmware/modes/effects/AEffectPresetSoftKeyFunction.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/lcd/screens/AScreenManager.h"
#include "firmware/core/events/EffectBusNames.h"

#include <tinyxml.h>

#include <cmath>
#include <iostream>
#include <map>
#include <new>

namespace
{
    // The field indices are negative so they never collide with the soft-key slots 0 to 3.
    enum GlobalPropertyIndex
    {
        kEffectPresetNameIndex = -2,
        kEffectNameIndex = -1
    };

    typedef void (AEffectPresetScreen::*FieldSelector)(bool);

    struct GlobalPropertySelector
    {
        GlobalPropertyIndex index;
        FieldSelector selector;
    };

    const GlobalPropertySelector kGlobalPropertySelectors[] = {
        {kEffectPresetNameIndex, &AEffectPresetScreen::SelectEffectPresetName},
        {kEffectNameIndex, &AEffectPresetScreen::SelectEffectName},
    };

    // Looked up by SelectPagePropertyAtIndex to call the screen method that highlights the chosen
    // field.
    const std::map<int, FieldSelector> kPropertySelecterMap = {
        {kGlobalPropertySelectors[0].index, kGlobalPropertySelectors[0].selector},
        {kGlobalPropertySelectors[1].index, kGlobalPropertySelectors[1].selector},
    };

    // These handlers are shared by every controller; the empty one fills each slot that has
    // nothing to show, so no slot is left null.
    const AEffectPresetNonProperty sEmptyHandler("", EmptyFormatter);
    const AEffectPresetSoftKeyFunction sRenameHandler("File", EmptyFormatter);
    const AEffectPresetSoftKeyFunction sEditHandler("Edit", EmptyFormatter);
    const AEffectPresetSoftKeyFunction sNewHandler("New", EmptyFormatter);
    const AEffectPresetSoftKeyFunction sOnOffHandler("On/Off", EmptyFormatter);

    // The audition page's slots in key order, matching the cases 0 to 3 of
    // HandleFunctionButtonPress outside editing.
    const AEffectPresetPropertyHandler* const kAuditionPropertyPage[] = {&sRenameHandler, &sEditHandler, &sNewHandler,
                                                                         &sOnOffHandler};
    constexpr int kPropsPerPage = 4;
    // On the edit screen slot 2 is always blank and slot 3 always toggles the bus, whatever page
    // is shown.
    const AEffectPresetPropertyHandler* const kStickyEditProps[] = {&sEmptyHandler, &sOnOffHandler};

    // Gives an empty bus name when the mode has no entry.
    std::string BusNameOf(AModeController::MajorMode busMode)
    {
        const AModeController::ModeEntry* entry = AModeController::ModeEntryFor(busMode);
        return entry != AModeController::ModeEntriesEnd() ? entry->name : "";
    }

    bool IsSoftKeyFunction(const AEffectPresetPropertyHandler* handler)
    {
        // Soft-key functions derive from AEffectPresetNonProperty, so IsValueLess also holds for
        // each of them.
        return dynamic_cast<const AEffectPresetSoftKeyFunction*>(handler) != nullptr;
    }

    bool IsValueLess(const AEffectPresetPropertyHandler* handler)
    {
        return dynamic_cast<const AEffectPresetNonProperty*>(handler) != nullptr;
    }

    // A gauge drag, carried to the firmware thread.
    class AControlChangeAction : public AEventAction
    {
    public:
        // Holds the controller as a raw pointer and a copy of the identifier until the action
        // runs.
        AControlChangeAction(AEffectsModeController* controller, float delta, const std::string& identifier)
            : AEventAction(Redraw), fController(controller), fDelta(delta), fIdentifier(identifier)
        {
        }

    protected:
        bool ExecuteImpl(const AFirmwareEvent&) override
        {
            fController->ApplyControlChange(fDelta, fIdentifier);
            return false;
        }

    private:
        AEffectsModeController* fController;
        float fDelta;
        std::string fIdentifier;
    };

    // A store came or went: the preset list is read again on the firmware thread.
    class AStoreChangeAction : public AEventAction
    {
    public:
        explicit AStoreChangeAction(AEffectsModeController* controller)
            : AEventAction(Redraw), fController(controller)
        {
        }

    protected:
        bool ExecuteImpl(const AFirmwareEvent&) override
        {
            fController->ApplyStoreChange();
            return false;
        }

    private:
        AEffectsModeController* fController;
    };

    // Posts a Redraw event with no data after each queued action so the display is updated.
    void PostRedraw()
    {
        AFirmwareServices::Post(AFirmwareEvent(Redraw, nullptr, 0, nullptr, kNoModifiers));
    }
}

AEffectsModeController::AEffectsModeController(MajorMode busMode, AModeController* parent)
    : AEditableObjectController<AEffectPreset>(busMode, nullptr, parent), fBusName(BusNameOf(busMode))
{
    // Starting every slot on the empty handler keeps slot pointers valid before the first
    // ShowPage.
    for (const AEffectPresetPropertyHandler*& slot : fPageProperties)
        slot = &sEmptyHandler;
}

AEffectsModeController::~AEffectsModeController()
{
    AScreenManager* screens = AScreenManager::Installed();
    // Only screens already allocated are popped and deleted; the slots are cleared afterwards.
    for (AEffectPresetScreen*& screen : fScreens)
    {
        if (screen == nullptr)
            continue;
        screens->PopScreen(screen);
        delete screen;
        screen = nullptr;
    }
}

// ---- Lifetime and screens ----

void AEffectsModeController::AllocateScreens()
{
    // Each screen is made once and kept across activations; an allocation failure throws
    // AAllocationException rather than leaving a null screen.
    if (fScreens[kAuditionScreen] == nullptr)
    {
        fScreens[kAuditionScreen] = new (std::nothrow) AAuditionEffectPresetScreen();
        if (fScreens[kAuditionScreen] == nullptr)
            throw AAllocationException("AEffectsModeController::AllocateScreens() - Failed to allocate the audition screen.");
    }
    if (fScreens[kEditScreen] == nullptr)
    {
        auto* edit = new (std::nothrow) AEditEffectPresetScreen();
        if (edit == nullptr)
            throw AAllocationException("AEffectsModeController::AllocateScreens() - Failed to allocate the edit screen.");
        // The edit screen learns which identifiers its fields and gauges report, and gauge changes
        // come back through ScreenControlChanged.
        edit->SetEffectPresetNameIdentifier(kEffectPresetNameIdentifier);
        edit->SetEffectNameIdentifier(kEffectNameIdentifier);
        edit->SetFilterParamOneGaugeIdentifier(kFilterParamOneGaugeIdentifier);
        edit->SetFilterParamTwoGaugeIdentifier(kFilterParamTwoGaugeIdentifier);
        edit->AddControlListener(this);
        fScreens[kEditScreen] = edit;
    }
}

void AEffectsModeController::SetScreenByIndex(MajorScreenIndex index)
{
    // Indices outside the two screens, or a screen not yet allocated, are ignored.
    if (index < kAuditionScreen || index > kEditScreen || fScreens[index] == nullptr)
        return;
    AScreenManager* screens = AScreenManager::Installed();
    // The current screen is popped before the new one is pushed.
    if (fScreens[fCurrentScreen] != nullptr)
        screens->PopScreen(fScreens[fCurrentScreen]);
    fCurrentScreen = index;
    // Marked dirty so the pushed screen draws in full.
    fScreens[index]->SetDirty();
    screens->PushScreen(fScreens[index], this);
}

void AEffectsModeController::Activate()
{
    // Screens must exist before StartAudition, which switches to and fills the audition screen.
    AModeController::Activate();
    AllocateScreens();
    StartAudition();
    ABroadcaster::AddListenerForMessage(kMsgEffectBusToggled, this);
    ABroadcaster::AddListenerForMessage(kMsgFilesystemListChanged, this);
    LightModeLed(GetModeType(), true);
}

void AEffectsModeController::FinishDeactivate()
{
    ABroadcaster::RemoveListenerForMessage(kMsgEffectBusToggled, this);
    if (fScreens[fCurrentScreen] != nullptr)
        AScreenManager::Installed()->PopScreen(fScreens[fCurrentScreen]);
    // The bus LED goes back to showing whether the bus is on.
    LightModeLed(GetModeType(), IsBusEnabled(fBusName));
    AModeController::FinishDeactivate();
}

void AEffectsModeController::UpdateImpl(ADisplay& display)
{
    if (Active() && fScreens[fCurrentScreen] != nullptr)
        fScreens[fCurrentScreen]->Display(display);
}

bool AEffectsModeController::ActivateEffectChild(AModeController* child)
{
    auto* effects = dynamic_cast<AEffectsModeController*>(child);
    if (effects == nullptr || effects->BusName() == fBusName)
        return false;
    // Closing this mode may delete it at once: only the copied parent is used from there on.
    AModeController* parent = GetParentController();
    if (parent == nullptr)
        return false;
    RemoveFromAncestry();
    parent->DeleteChildController();
    return parent->ActivateChildController(child);
}

// ---- Audition and edit ----

void AEffectsModeController::StartAudition()
{
    // Audition always shows the audition page and starts with the preset-name field selected.
    fEditing = false;
    SetScreenByIndex(kAuditionScreen);
    if (AEffectPresetScreen* screen = CurrentScreen())
        screen->SetTitle("AUDITION " + fBusName);
    DisplayBusState();
    SelectPagePropertyAtIndex(kEffectPresetNameIndex);
    CurrentEffectPresetChanged();
    ABroadcaster::BroadcastMessage(kMsgModeStateChanged, AEnvelope());
}

void AEffectsModeController::HandleEdit()
{
    // Editing starts on page 0 with the preset-name field selected and tells the editable-object
    // base which preset is current.
    fEditing = true;
    SetScreenByIndex(kEditScreen);
    DisplayBusState();
    SelectPagePropertyAtIndex(kEffectPresetNameIndex);
    ShowPage(0);
    CurrentObjectChanged(EffectPreset());
    ABroadcaster::BroadcastMessage(kMsgModeStateChanged, AEnvelope());
}

void AEffectsModeController::HandleExit()
{
    // Exit from editing goes back to audition instead of leaving the mode.
    if (Editing())
    {
        StartAudition();
        return;
    }
    if (!IsChildController())
        return;
    // Leaving may delete this controller: nothing of it is touched afterwards.
    Deactivate(false);
    ABroadcaster::BroadcastMessage(kMsgModeStateChanged, AEnvelope());
}

// ---- Bus and messages ----

void AEffectsModeController::SetEffectBusName(const std::string& busName)
{
    // The bus name must be set first, since the display, preset list and effect list below are all
    // derived from it.
    fBusName = busName;
    DisplayBusState();
    RefreshEffectPresetPathList();
    RefreshEffectNameList();
}

void AEffectsModeController::ListenerMessage(const MessageInfo& info)
{
    if (info.fId == kMsgEffectBusToggled)
    {
        // A bus toggled anywhere only needs this controller's bus state redrawn.
        DisplayBusState();
        return;
    }
    if (info.fId != kMsgFilesystemListChanged)
        return;
    // Stores come and go on the mount watcher's thread: no preset is loaded there.
    if (fStoreChangePosted.exchange(true))
        return;
    AddAction(new AStoreChangeAction(this));
    PostRedraw();
}

void AEffectsModeController::ApplyStoreChange()
{
    // Clearing before the refresh lets a change that arrives during the refresh post a new action.
    fStoreChangePosted.store(false);
    RefreshEffectPresetPathList();
}

// ---- Pages ----

void AEffectsModeController::UpdatePropertyPageCount()
{
    AEffectPreset* preset = EffectPreset();
    if (preset == nullptr)
        return;
    // Two properties per page, rounded up: 5 properties give ceil(2.5) = 3 pages, and 0 give 0
    // pages, which makes NextPage and PreviousPage do nothing. With no preset the old count stays.
    fPropertyPageCount = static_cast<int>(std::ceil(static_cast<float>(preset->PropertiesSize()) / 2.0f));
}

const AEffectPresetPropertyHandler* AEffectsModeController::PageProperty(int slot) const
{
    // Slots outside 0 to 3 give null.
    return slot >= 0 && slot < 4 ? fPageProperties[slot] : nullptr;
}

void AEffectsModeController::ShowPage(int page)
{
    AEffectPreset* preset = EffectPreset();
    AEffectPresetScreen* screen = CurrentScreen();
    if (preset == nullptr || screen == nullptr)
        return;
    // Every slot is reset first, so a short last page leaves empty handlers rather than the
    // previous page's.
    for (const AEffectPresetPropertyHandler*& slot : fPageProperties)
        slot = &sEmptyHandler;
    if (Editing())
    {
        // An out-of-range page keeps the current page.
        if (page >= 0 && page < fPropertyPageCount)
            fCurrentPage = page;
        AEffectPreset::HandlerIterator source = preset->PropertiesBegin();
        const auto available = std::distance(source, preset->PropertiesEnd());
        const long first = 2L * fCurrentPage;
        // Page p shows properties 2p and 2p+1; with 3 properties, page 1 shows property 2 in slot
        // 0 and leaves slot 1 empty.
        for (int slot = 0; slot < 2 && first + slot < available; ++slot)
            fPageProperties[slot] = *(source + first + slot);
        fPageProperties[2] = kStickyEditProps[0];
        fPageProperties[3] = kStickyEditProps[1];
    }
    else
    {
        // Audition has one page of four soft keys, so the page number is reset to 0.
        fCurrentPage = 0;
        for (int slot = 0; slot < kPropsPerPage; ++slot)
            fPageProperties[slot] = kAuditionPropertyPage[slot];
    }
    for (int slot = 0; slot < 4; ++slot)
        UpdatePropertyInfo(fPageProperties[slot], slot);
    // If the selected slot now holds something unselectable, selection walks down to the nearest
    // selectable slot, stopping at slot 0 in any case.
    if (fSelectedPropertyIndex >= 0 && !fPageProperties[fSelectedPropertyIndex]->Selectable())
    {
        int index = fSelectedPropertyIndex;
        while (index > 0 && !fPageProperties[index]->Selectable())
            --index;
        fSelectedPropertyIndex = index;
    }
    screen->SelectFButton(AScreen::FButtonIndex(fSelectedPropertyIndex));
}

void AEffectsModeController::NextPage()
{
    if (fPropertyPageCount <= 0)
        return;
    // Wraps forward: with 3 pages, page 2 goes to page 0.
    ShowPage((fCurrentPage + 1) % fPropertyPageCount);
}

void AEffectsModeController::PreviousPage()
{
    if (fPropertyPageCount <= 0)
        return;
    // Wraps backward: from page 0 with 3 pages, the page becomes 3, so (3 - 1) % 3 shows page 2.
    if (fCurrentPage == 0)
        fCurrentPage = fPropertyPageCount;
    ShowPage((fCurrentPage - 1) % fPropertyPageCount);
}

void AEffectsModeController::UpdatePropertyInfo(const AEffectPresetPropertyHandler* handler, int index)
{
    AEffectPresetScreen* screen = CurrentScreen();
    if (screen == nullptr || handler == nullptr)
        return;
    const auto button = AScreen::FButtonIndex(index);
    // In editing, unselectable slots such as the blank slot 2 show only their label.
    screen->SetFButtonWantsSelection(handler->Selectable(), button);
    if (Editing())
        screen->SetFButtonLabelOnly(!handler->Selectable(), button);
    screen->SetFButtonLabel(handler->fName, button);
    screen->SetFButtonValue(handler->FormattedValue(), button);
    UpdateFunctionButtonDialAndGauges(handler, index);
}

void AEffectsModeController::UpdateFunctionButtonDialAndGauges(const AEffectPresetPropertyHandler* handler, int index)
{
    auto* edit = dynamic_cast<AEditEffectPresetScreen*>(CurrentScreen());
    // Gauges exist only on the edit screen; any other screen leaves them alone.
    if (fCurrentScreen != kEditScreen || edit == nullptr || handler == nullptr)
        return;
    std::string name;
    float fraction = 0.0f;
    // Value-less handlers clear the gauge: empty name and zero fraction.
    if (!IsValueLess(handler))
    {
        name = handler->fName;
        fraction = handler->PositionInRange();
    }
    edit->SetFButtonPercentage(fraction, AScreen::FButtonIndex(index));
    // Slots 0 and 1 drive the two filter gauges; slots 2 and 3 only set their button percentage.
    if (index == 0)
    {
        edit->SetFilterParamOneValue(name, fraction);
    }
    else if (index == 1)
    {
        edit->SetFilterParamTwoValue(name, fraction);
        // Only the second gauge gets ticks, and only for a handler named "Sync"; every other
        // handler gets none.
        edit->SetFilterParamTwoNumTicks(name == "Sync" ? 8 : 0);
    }
}

void AEffectsModeController::DisplayEffectPresetInfo()
{
    if (AEffectPresetScreen* screen = CurrentScreen())
        screen->SetEffectName(fEffectNameList.empty() ? AEffectPresetScreen::kDefaultEffectName : ShownEffectName());
    ShowPage(fCurrentPage);
}

std::string AEffectsModeController::ShownEffectName() const
{
    // Gives an empty name while no effect is chosen, e.g. the index is -1 or the list has been
    // cleared.
    if (fEffectNameIndex < 0 || fEffectNameIndex >= static_cast<int>(fEffectNameList.size()))
        return std::string();
    return fEffectNameList[static_cast<size_t>(fEffectNameIndex)];
}

bool AEffectsModeController::IsFreakBus() const
{
    return fBusName == EffectBusNames::kFreak;
}

// ---- Selection ----

int AEffectsModeController::MinPropertyIndex() const
{
    // The preset-name field is the lowest index selection can reach.
    return kEffectPresetNameIndex;
}

int AEffectsModeController::SelectedPropertyIndex() const
{
    return fSelectedPropertyIndex;
}

bool AEffectsModeController::SelectPagePropertyAtIndex(int index)
{
    AEffectPresetScreen* screen = CurrentScreen();
    if (index >= 0)
    {
        // A slot counts only if it lies in 0 to 3, has a handler and that handler is selectable.
        auto selectable = [this](int slot) {
            return slot >= 0 && slot < 4 && fPageProperties[slot] != nullptr && fPageProperties[slot]->Selectable();
        };
        // The search goes the way selection moved: from a higher slot it walks down toward 0,
        // otherwise up toward 3. In editing, moving from slot 3 to the blank slot 2 lands on slot
        // 1, and moving from slot 0 to it lands on slot 3.
        if (fSelectedPropertyIndex > index)
        {
            while (index > 0 && !selectable(index))
                --index;
        }
        else
        {
            while (index <= 3 && !selectable(index))
                ++index;
        }
        // If no selectable slot is found, the selection stays where it was and false is returned.
        if (!selectable(index))
            return false;
        if (screen != nullptr)
            screen->SelectFButton(AScreen::FButtonIndex(index));
        fSelectedPropertyIndex = index;
        return true;
    }

    // Indices below the preset-name field are clamped to it.
    if (index < kEffectPresetNameIndex)
        index = kEffectPresetNameIndex;
    // The effect-name field is there only on the freak bus's edit screen.
    if (index == kEffectNameIndex && !(IsFreakBus() && Editing()))
    {
        // Moving up from a slot skips the hidden field and stops on the preset name; moving down
        // from the preset name goes straight to the first slot.
        if (fSelectedPropertyIndex >= 0)
        {
            index = kEffectPresetNameIndex;
        }
        else
        {
            SelectPagePropertyAtIndex(0);
            index = 0;
        }
    }
    const auto selector = kPropertySelecterMap.find(index);
    if (selector != kPropertySelecterMap.end() && screen != nullptr)
        (screen->*(selector->second))(true);
    fSelectedPropertyIndex = index;
    return true;
}

bool AEffectsModeController::SetSelectedProperty(const DataInfo* info, bool stepEvent, bool)
{
    AEffectPreset* preset = EffectPreset();
    switch (fSelectedPropertyIndex)
    {
        case kEffectPresetNameIndex:
        {
            // Properties are cached before the preset may change.
            if (preset != nullptr)
                preset->CacheProperties();
            const int count = fEffectPresetPathList != nullptr ? static_cast<int>(fEffectPresetPathList->Size(true)) : 0;
            if (count > 0)
            {
                const int current = static_cast<int>(fEffectPresetPathList->CurrentIndex());
                const int next = CalculateNewIndex(current, count, info, stepEvent, true);
                // A new preset is loaded only when the index moves, or when none is loaded yet so
                // the current entry still gets loaded.
                if (next != current || preset == nullptr)
                    SetEffectPresetByIndex(next);
            }
            return true;
        }
        case kEffectNameIndex:
            // Turning the dial on the effect-name field switches the freak bus's effect; an empty
            // list ignores it.
            if (!fEffectNameList.empty())
                SelectEffectNameAtIndex(CalculateNewIndex(fEffectNameIndex, static_cast<int>(fEffectNameList.size()),
                                                          info, stepEvent, true));
            return true;
        case 2:
            // Slot 2 is reported as not handled.
            return false;
        case 0:
        case 1:
        case 3:
            break;
        default:
            return true;
    }
    const AEffectPresetPropertyHandler* handler = fPageProperties[fSelectedPropertyIndex];
    // Soft keys have no value to change, and a missing event payload changes nothing.
    if (handler == nullptr || IsSoftKeyFunction(handler) || info == nullptr)
        return true;
    try
    {
        // Step events set the value absolutely, other data events move it by a share of its range.
        handler->SetValue(stepEvent, info->delta);
        if (preset != nullptr)
            preset->Dirty();
        if (AEffectPresetScreen* screen = CurrentScreen())
            screen->SetFButtonValue(handler->FormattedValue(), AScreen::FButtonIndex(fSelectedPropertyIndex));
        UpdateFunctionButtonDialAndGauges(handler, fSelectedPropertyIndex);
    }
    catch (...)
    {
    }
    return true;
}

void AEffectsModeController::ScreenControlChanged(float, float delta, std::string identifier)
{
    // The change is applied later on the firmware thread through the queued action.
    AddAction(new AControlChangeAction(this, delta, identifier));
    PostRedraw();
}

void AEffectsModeController::ApplyControlChange(float delta, const std::string& identifier)
{
    AEffectPreset* preset = EffectPreset();
    if (preset == nullptr)
    {
        std::cout << "No effect preset\n";
        return;
    }
    const AEffectPresetPropertyHandler* found = nullptr;
    const std::string effect = ShownEffectName();
    // A handler of the shown effect named by the identifier wins; the preset's full property list
    // is searched only if none matches.
    for (auto handler = preset->EffectPropertiesBegin(effect); found == nullptr && handler != preset->EffectPropertiesEnd(effect);
         ++handler)
    {
        if (identifier == (*handler)->fName)
            found = *handler;
    }
    for (auto handler = preset->PropertiesBegin(); found == nullptr && handler != preset->PropertiesEnd(); ++handler)
    {
        if (identifier == (*handler)->fName)
            found = *handler;
    }
    if (found == nullptr)
        return;
    // Gauge drags always move the value relative to its range.
    found->SetValue(false, delta);
    preset->Dirty();
    DisplayEffectPresetInfo();
    PostRedraw();
}

// ---- Keys and events ----

bool AEffectsModeController::HandleFunctionButtonPress(int key)
{
    if (!Editing())
    {
        // In audition the keys act at once: 0 renames, 1 edits, 2 starts a new preset and edits
        // it, and 3 toggles the bus.
        switch (key)
        {
            case 0:
                HandleRename();
                break;
            case 1:
                HandleEdit();
                break;
            case 2:
                SetEffectPresetByIndex(-1);
                HandleEdit();
                break;
            case 3:
                ToggleEffectBus(fBusName);
                break;
            default:
                break;
        }
        return true;
    }
    switch (key)
    {
        case 0:
        case 1:
        case 2:
            // In editing, keys 0 to 2 and any key not named below move the selection to that
            // index.
            SelectPagePropertyAtIndex(key);
            break;
        case 3:
            ToggleEffectBus(fBusName);
            break;
        case AScreen::kPreviousArrowIdentifier:
            PreviousPage();
            break;
        case AScreen::kNextArrowIdentifier:
            NextPage();
            break;
        default:
            SelectPagePropertyAtIndex(key);
            break;
    }
    return true;
}

bool AEffectsModeController::HandleEventImpl(const AFirmwareEvent& event)
{
    switch (event.Type())
    {
        case FunctionButton:
            return HandleFunctionButtonPress(event.IntValue());
        case KitMode:
        case InstrumentMode:
        case PatternMode:
        case SongMode:
            // Mode-switch events are reported handled only for a child controller with the edit
            // button held; otherwise they are reported unhandled.
            return IsChildController() && event.HasModifier(kEditButtonPressed);
        case ChangeFile:
        {
            const auto* message = static_cast<const AFileMessage*>(event.Data());
            const AHardwareFile file = message != nullptr ? message->File() : AHardwareFile::kInvalidFile;
            // The handler deletes the message after copying its file into a local value.
            delete message;
            std::cout << "EffectsModeController received file message: " << file.GetAbsolutePathWithoutCreating()
                      << std::endl;
            SelectEffectPresetPath(file);
            return true;
        }
        case FirmwareEventType::BankUp:
            AModeController::BankUp();
            return true;
        case FirmwareEventType::BankDown:
            AModeController::BankDown();
            return true;
        case Cursor:
        case CursorStep:
            return HandleCursorEvents(event);
        case Data:
        case DataStep:
            if (!HandleDataEvents(event))
                AFirmwareEvent::DeallocateData(event);
            return true;
        case DataButton:
            // The data button acts as a press of the selected slot's function key; with a field
            // selected it does nothing.
            if (fSelectedPropertyIndex >= 0)
                HandleFunctionButtonPress(fSelectedPropertyIndex);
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
        case Rename:
            return HandleRename();
        default:
            return false;
    }
}

// ---- Mode state ----

void AEffectsModeController::WriteState(TiXmlElement& element)
{
    // Writes a Mode element named "Effects" that records the bus and, when a preset is loaded, its
    // freshly cached state with its file attributes, then lets the base add its own state.
    TiXmlElement mode("Mode");
    mode.SetAttribute("name", "Effects");
    mode.SetAttribute("bus", fBusName);
    if (AEffectPreset* preset = EffectPreset())
    {
        preset->CacheProperties();
        TiXmlElement state(AEffectPresetFile::RootNodeName());
        XmlUtil::SetFileAttributes(state, preset->Path());
        AEffectPresetFile::WriteState(preset, state);
        mode.InsertEndChild(state);
    }
    element.InsertEndChild(mode);
    AModeController::WriteState(element);
}

bool AEffectsModeController::ApplyModeState(const TiXmlElement& mode)
{
    const TiXmlElement* state = mode.FirstChildElement(AEffectPresetFile::RootNodeName());
    if (state == nullptr)
        return false;
    const char* path = state->Attribute("path");
    const char* filesystem = state->Attribute("filesystem");
    // State without both a path and a filesystem attribute is rejected and nothing is changed.
    if (path == nullptr || filesystem == nullptr)
        return false;
    // The preset is rebuilt from the saved XML, not reloaded from its file, and its path is added
    // to the preset list before it is made current.
    auto* preset = new AEffectPreset(*state);
    preset->CacheProperties();
    preset->SetPath(AHardwareFile(path, std::string(filesystem)));
    if (fEffectPresetPathList != nullptr)
        fEffectPresetPathList->AddFile(preset->Path());
    AssignEffectPreset(preset);
    return true;
}
