// Kit mode's presentation and editing half: the four soft-key layouts and their pages on the
// kit screens, the selection (soft keys and the screens' information fields), data-wheel,
// cursor and LCD-drag edits of kit properties, and the screens kept in step with the current
// kit, pad and layer.

#include "firmware/modes/kit/mode/AKitModeController.h"

#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/samples/Sample.h"
#include "base/errors/AAllocationException.h"
#include "firmware/core/events/AEventAction.h"
#include "firmware/lcd/screens/AScreenManager.h"
#include "base/errors/AImplementationException.h"
#include "base/util/Utility.h"
#include "firmware/lcd/widgets/AScreenHeader.h"
#include "firmware/modes/kit/mode/AAuditionKitScreen.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/kit/mode/AEditKitScreen.h"
#include "firmware/modes/kit/mode/AKeyspanKitScreen.h"
#include "firmware/modes/kit/properties/KitPropertyHandlers.h"
#include "base/files/ASampleFile.h"
#include "firmware/modes/model/sample/AWaveDisplay.h"
#include "firmware/leds/UtilityLeds.h"
#include "firmware/core/events/AFirmwareServices.h"

#include <cmath>
#include <exception>
#include <new>

namespace
{
    bool IsSelectable(const AKitPropertyHandler* handler)
    {
        // A null handler counts as not selectable.
        return handler != nullptr && handler->Selectable();
    }

    // Applies the LCD drags waiting for the firmware thread.
    class AControlChangesAction : public AEventAction
    {
    public:
        // The action is tied to the Redraw event type. When run, it applies the queued LCD drags
        // and returns false.
        explicit AControlChangesAction(AKitModeController* controller) : AEventAction(Redraw), fController(controller)
        {
        }

    protected:
        bool ExecuteImpl(const AFirmwareEvent&) override
        {
            fController->ApplyControlChanges();
            return false;
        }

    private:
        AKitModeController* fController;
    };

    // The handler an LCD control stands for.
    const AKitPropertyHandler* HandlerForControlIdentifier(const std::string& identifier)
    {
        // The trim-point ids map to the trim handlers. Any other id must equal the fName of an
        // entry in kProperties, or AImplementationException is thrown.
        if (identifier == AWaveDisplay::kStartPointChangedId)
            return &sStartPointHandler;
        if (identifier == AWaveDisplay::kEndPointChangedId)
            return &sEndPointHandler;
        for (const AKitPropertyHandler* handler : kProperties)
        {
            if (identifier == handler->fName)
                return handler;
        }
        throw AImplementationException("KitMode: Did not match control id to any property object\n");
    }

    // A data event's change as a whole offset: rounded up when positive, down otherwise.
    int CalculateOffset(int count, const DataInfo* info)
    {
        // A null info or a count of 0 or less gives 0. Otherwise delta/count is rounded away from
        // zero. For example, 3/2 gives 2, -3/2 gives -2, and 0.2/5 gives 1, so any positive delta
        // moves at least one step.
        if (info == nullptr || count <= 0)
            return 0;
        const float offset = info->delta / static_cast<float>(count);
        return offset > 0.0f ? static_cast<int>(std::ceil(offset)) : static_cast<int>(std::floor(offset));
    }
}

// ---- Layouts and screens ----

void AKitModeController::LayoutPages()
{
    // Keyspan and autochop keep separate layouts even though they later share one screen object.
    fLayouts[kEditScreen] = &fEditLayout;
    fLayouts[kAuditionScreen] = &fKitFileLayout;
    fLayouts[kKeyspanScreen] = &fKeyspanLayout;
    fLayouts[kAutochopScreen] = &fAutochopLayout;

    // The kit-file layout holds four handlers: rename, edit, new kit and browse.
    for (const AKitPropertyHandler* handler :
         {static_cast<const AKitPropertyHandler*>(&sRenameHandler), static_cast<const AKitPropertyHandler*>(&sEditHandler),
          static_cast<const AKitPropertyHandler*>(&sNewKitHandler),
          static_cast<const AKitPropertyHandler*>(&sBrowseKitHandler)})
        fKitFileLayout.AppendHandler(handler);

    // Each page has four slots, and sEmptyPropHandler fills the unused ones so HandlerAt always
    // finds a handler. ShowPage depends on this order: page 4 is the trim page with the wave
    // display and page 5 is the velocity page.
    const AKitPropertyHandler* const edit[] = {
        &sVolumeProperty,   &sPanProperty,      &sPitchHandler,      &sTriggerHandler,   // page 0
        &sCutOffHandler,    &sResonanceHandler, &sEmptyPropHandler,  &sEmptyPropHandler, // page 1
        &sDelaySendHandler, &sVerbSendHandler,  &sEmptyPropHandler,  &sEmptyPropHandler, // page 2
        &sAttackHandler,    &sDecayHandler,     &sSustainHandler,    &sReleaseHandler,   // page 3
        &sStartPointHandler, &sEndPointHandler, &sAutochopHandler,   &sEmptyPropHandler, // page 4
        &sStartVelocityHandler, &sEndVelocityHandler, &sVoiceGroupHandler, &sKeyspanHandler}; // page 5
    fEditLayout.AppendHandlers(std::begin(edit), std::end(edit));

    const AKitPropertyHandler* const keyspan[] = {&sKeyspanStartNoteHandler, &sKeyspanEndNoteHandler,
                                                  &sCancelKeyspanHandler, &sCompleteKeyspanHandler};
    fKeyspanLayout.AppendHandlers(std::begin(keyspan), std::end(keyspan));

    const AKitPropertyHandler* const autochop[] = {&sKeyspanStartNoteHandler, &sAutochopChopStartHandler,
                                                   &sAutochopChopEndHandler,   &sEmptyPropHandler,
                                                   &sCancelKeyspanHandler,     &sCompleteKeyspanHandler};
    fAutochopLayout.AppendHandlers(std::begin(autochop), std::end(autochop));
}

void AKitModeController::SetScreenByIndex(MajorScreenIndex index)
{
    const char* icon = fInstrumentMode ? AScreenHeader::kInstrumentModeIconId : AScreenHeader::kKitModeIconId;
    try
    {
        // Screens are created once, on first use, and kept in fScreens. The negative identifiers
        // are the information-field indices -5..-1 used by SelectGlobalPropertyWidget, plus
        // -6..-13 for the gauges and the wave display.
        if (index == kEditScreen && fScreens[kEditScreen] == nullptr)
        {
            AEditKitScreen* screen = new AEditKitScreen();
            fScreens[kEditScreen] = screen;
            screen->SetHeaderModeIcon(icon);
            screen->SetKitNameIdentifier(-5);
            screen->SetPadNameIdentifier(-4);
            screen->SetCategoryIdentifier(-2);
            screen->SetSampleNameIdentifer(-3);
            screen->SetLayerIdentifier(-1);
            screen->SetVolumeIdentifierString(sVolumeProperty.fName, -6);
            screen->SetPanIdentifierString(sPanProperty.fName, -7);
            screen->SetPitchIdentifierString(sPitchHandler.fName, -8);
            screen->SetCutoffIdentifierString(sCutOffHandler.fName, -9);
            screen->SetResonanceIdentifierString(sResonanceHandler.fName, -10);
            screen->SetDelaySendIdentifierString(sDelaySendHandler.fName, -11);
            screen->SetReverbSendIdentifierString(sVerbSendHandler.fName, -12);
            screen->SetWaveDisplayIdentifier(-13);
            // The controller registers itself as the edit screen's control listener.
            screen->AddControlListener(this);
        }
    }
    catch (const std::bad_alloc&)
    {
        throw AAllocationException("Could not create the kit edit screen.");
    }
    try
    {
        if (index == kAuditionScreen && fScreens[kAuditionScreen] == nullptr)
        {
            AAuditionKitScreen* screen = new AAuditionKitScreen(fInstrumentMode ? "Instrument" : "Kit");
            fScreens[kAuditionScreen] = screen;
            screen->SetHeaderModeIcon(icon);
            screen->SetKitNameIdentifier(-5);
            screen->SetPadNameIdentifier(-4);
            screen->SetCategoryIdentifier(-2);
            screen->SetSampleNameIdentifer(-3);
            screen->SetLayerIdentifier(-1);
        }
    }
    catch (const std::bad_alloc&)
    {
        throw AAllocationException("Could not create the kit screen.");
    }
    if (index == kKeyspanScreen || index == kAutochopScreen)
    {
        try
        {
            if (fScreens[kKeyspanScreen] == nullptr)
            {
                AKeyspanKitScreen* screen = new AKeyspanKitScreen();
                fScreens[kKeyspanScreen] = screen;
                screen->SetHeaderModeIcon(icon);
                screen->SetFButtonLabelOnly(true, AScreen::kFButton3);
                screen->SetFButtonLabelOnly(true, AScreen::kFButton4);
            }
        }
        catch (const std::bad_alloc&)
        {
            throw AAllocationException("Could not create the keyspan screen.");
        }
        // Keyspan and autochop share one screen object. Entering either one resets the selection
        // to slot 0.
        fScreens[kAutochopScreen] = fScreens[kKeyspanScreen];
        fSelectedProperty = 0;
    }
    // An index out of range, or one whose screen does not exist, leaves the current screen
    // unchanged.
    if (index < kEditScreen || index > kAutochopScreen || fScreens[index] == nullptr)
        return;
    AScreenManager* screens = AScreenManager::Installed();
    // The previous screen is popped before the new one is pushed. The layer button is lit on every
    // screen except audition.
    screens->PopScreen(CurrentScreen());
    fCurrentScreen = index;
    AKitScreen* screen = fScreens[index];
    screen->SetDirty();
    screens->PushScreen(screen, this);
    Utility::LightTrackButton(LayerButtonId(), fCurrentScreen != kAuditionScreen, -1);
}

void AKitModeController::ShowPage(int page)
{
    AKitScreen* screen = CurrentScreen();
    if (screen == nullptr)
        return;
    const KitLayout& layout = CurrentLayout();
    // A page outside the layout's count leaves the soft keys as they were. The selection, screen
    // type, gauges and bank are still refreshed below.
    if (page >= 0 && static_cast<unsigned long>(page) < layout.PageCount())
    {
        fCurrentPage = page;
        for (int slot = 0; slot < 4; ++slot)
        {
            const AKitPropertyHandler* handler = layout.HandlerAt(page, static_cast<unsigned long>(slot));
            const AScreen::FButtonIndex key = static_cast<AScreen::FButtonIndex>(slot);
            // Selectable handlers can take the selection. AKitSoftKeyFunction handlers show only a
            // label.
            screen->SetFButtonWantsSelection(handler->Selectable(), key);
            screen->SetFButtonLabelOnly(dynamic_cast<const AKitSoftKeyFunction*>(handler) != nullptr, key);
            screen->SetFButtonLabel(handler->fName, key);
            screen->SetFButtonValue(FormattedKitPropertyValue(handler), key);
            UpdateScreenGauges(handler);
            UpdateFunctionButtonDial(handler, slot);
        }
    }
    // If the selected slot is not selectable on this page, the search runs backwards from slot 3.
    // When none is found, fSelectedProperty is left unchanged.
    if (fSelectedProperty >= 0 && !IsSelectable(layout.HandlerAt(fCurrentPage, static_cast<unsigned long>(fSelectedProperty))))
    {
        const int slot = layout.FindPreviousSoftKeyIf(3, IsSelectable, fCurrentPage);
        if (slot >= 0 && slot <= 3)
            fSelectedProperty = slot;
    }
    screen->SelectFButton(static_cast<AScreen::FButtonIndex>(fSelectedProperty));

    if (fCurrentScreen == kEditScreen)
    {
        AEditKitScreen* edit = EditScreen();
        // Pages map to screen types: pages 0-1 give 0, pages 2-3 give 1, page 4 gives 2 and page 5
        // gives 3.
        static const int kTypeForPage[] = {0, 0, 1, 1, 2, 3};
        if (fCurrentPage >= 0 && fCurrentPage <= 5)
            edit->SetScreenType(kTypeForPage[fCurrentPage]);
        if (fCurrentPage == 4)
        {
            // The wave display is cleared first, so a layer without a sample shows nothing rather
            // than the previous pad's wave.
            edit->ClearSample();
            boost::shared_ptr<D2Urod::InstrumentLayer> layer;
            if (CurrentLayer(layer))
                edit->SetSample(layer->get_sample());
        }
        else if (fCurrentPage == 5)
        {
            UpdateVelocityGaugePanel();
        }
        // All edit gauges are refreshed on every page, not only the ones on the page shown.
        for (const AKitPropertyHandler* handler :
             std::initializer_list<const AKitPropertyHandler*>{&sVolumeProperty, &sPanProperty, &sPitchHandler,
                                                               &sCutOffHandler, &sResonanceHandler, &sDelaySendHandler,
                                                               &sVerbSendHandler, &sAttackHandler, &sDecayHandler,
                                                               &sSustainHandler, &sReleaseHandler, &sStartVelocityHandler})
            UpdateScreenGauges(handler);
    }
    else if (fCurrentScreen == kAuditionScreen)
    {
        UpdatePadIcons();
    }
    UpdateBank(fCurrentScreen);
}

void AKitModeController::RefreshPage()
{
    ShowPage(fCurrentPage);
}

void AKitModeController::NextPage()
{
    const int count = static_cast<int>(CurrentLayout().PageCount());
    // Paging forward wraps: the last page goes to page 0. An empty layout does nothing.
    if (count > 0)
        ShowPage((fCurrentPage + 1) % count);
}

void AKitModeController::PreviousPage()
{
    const int count = static_cast<int>(CurrentLayout().PageCount());
    if (count <= 0)
        return;
    // Page 0 is first set to count, so (count-1) % count wraps to the last page. For example, with
    // 6 pages, 0 goes to 5.
    if (fCurrentPage == 0)
        fCurrentPage = count;
    ShowPage((fCurrentPage - 1) % count);
}

// ---- Selection ----

bool AKitModeController::SelectPagePropertyAtIndex(int index)
{
    AKitScreen* screen = CurrentScreen();
    if (screen == nullptr)
        return false;
    // Negative indices are the information fields. On the edit screen the field is selected
    // directly.
    if (index < 0)
    {
        if (fCurrentScreen == kEditScreen)
        {
            const bool selected = SelectGlobalPropertyWidget(index);
            if (selected)
                fSelectedProperty = index;
            return selected;
        }
        if (fCurrentScreen == kAuditionScreen)
        {
            // On the audition screen, -4..-1 with no field selected falls back to soft key 0.
            // Otherwise any index from -5 to -1 selects the kit-name field. Lower indices fail.
            // Other screens always fall back to slot 0.
            if (index >= -4 && fSelectedProperty < 0)
            {
                fSelectedProperty = 0;
                return SelectPagePropertyAtIndex(0);
            }
            if (index >= -5)
            {
                SelectGlobalPropertyWidget(-5);
                fSelectedProperty = -5;
                return true;
            }
            return false;
        }
        fSelectedProperty = 0;
        return SelectPagePropertyAtIndex(0);
    }
    const KitLayout& layout = CurrentLayout();
    // A move to a lower index searches backwards and any other move searches forwards.
    // Unselectable slots are therefore skipped in the direction of travel.
    const int slot = index < fSelectedProperty ? layout.FindPreviousSoftKeyIf(index, IsSelectable, fCurrentPage)
                                               : layout.FindNextSoftKeyIf(index, IsSelectable, fCurrentPage);
    // The move fails when no selectable slot in 0..3 is found, and the selection stays put.
    if (slot < 0 || slot > 3 || !IsSelectable(layout.HandlerAt(fCurrentPage, static_cast<unsigned long>(slot))))
        return false;
    screen->SelectFButton(static_cast<AScreen::FButtonIndex>(slot));
    fSelectedProperty = slot;
    return true;
}

bool AKitModeController::SelectGlobalPropertyWidget(int index)
{
    AKitScreen* screen = CurrentScreen();
    if (screen == nullptr)
        return false;
    switch (index)
    {
        case -5:
            // The kit of a child kit mode cannot be changed: its pad takes the selection.
            if (IsChildController())
                screen->SelectPadName(true);
            else
                screen->SelectKitName(true);
            return true;
        case -4:
            screen->SelectPadName(true);
            return true;
        case -3:
            screen->SelectSampleName(true);
            return true;
        case -2:
            screen->SelectCategory(true);
            return true;
        case -1:
            screen->SelectLayer(true);
            return true;
        default:
            return false;
    }
}

int AKitModeController::MinPropertyIndex() const
{
    // Outside editing, the information fields (-5..-1) cannot be reached.
    return Editing() ? -5 : 0;
}

int AKitModeController::SelectedPropertyIndex() const
{
    return fSelectedProperty;
}

const AKitPropertyHandler* AKitModeController::SelectedPropertyHandler() const
{
    if (fSelectedProperty < 0)
        return nullptr;
    return CurrentLayout().HandlerAt(fCurrentPage, static_cast<unsigned long>(fSelectedProperty));
}

bool AKitModeController::IsFlowHandler(const AKitPropertyHandler* handler)
{
    // These handlers hold their own note or chop index. SetSelectedProperty therefore changes them
    // once, not once per pad.
    return handler == &sKeyspanStartNoteHandler || handler == &sKeyspanEndNoteHandler ||
           handler == &sAutochopChopStartHandler || handler == &sAutochopChopEndHandler;
}

// ---- Soft keys ----

void AKitModeController::HandleFunctionButtonPress(int key)
{
    // The arrows turn pages. Slots 0..3 run their handler's action. A handler with no action of
    // its own becomes the selection if it is selectable.
    if (key == AScreen::kNextArrowIdentifier)
    {
        NextPage();
        return;
    }
    if (key == AScreen::kPreviousArrowIdentifier)
    {
        PreviousPage();
        return;
    }
    if (key < 0 || key > 3 || CurrentScreen() == nullptr)
        return;
    const AKitPropertyHandler* handler = CurrentLayout().HandlerAt(fCurrentPage, static_cast<unsigned long>(key));
    if (handler == &sKeyspanHandler)
        HandleStartKeyspanOrAutochop(kKeyspanScreen, nullptr);
    else if (handler == &sAutochopHandler)
        HandleAutochopAnalysis();
    else if (handler == &sCompleteKeyspanHandler)
        DoKeyspanSaveCheck(fCurrentScreen == kAutochopScreen ? DoAutochopSaveCallback : DoKeyspanSaveCallback);
    else if (handler == &sCancelKeyspanHandler)
        DoKeyspanDone();
    else if (handler == &sRenameHandler)
        HandleRenameKit();
    else if (handler == &sEditHandler)
        HandleEdit();
    else if (handler == &sNewKitHandler)
    {
        // New Kit runs the same entry as Edit, after selecting kit path index -1.
        SelectKitPathIndex(-1);
        HandleEdit();
    }
    else if (handler == &sBrowseKitHandler)
        Browse();
    else if (IsSelectable(handler))
        SelectPagePropertyAtIndex(key);
}

// ---- Data events ----

bool AKitModeController::HandleDataEvents(const AFirmwareEvent& event)
{
    // The event's modifiers set the multi-edit mode before the base class dispatches the event.
    // InstrumentIndicesForMultiEditMode then sees them in the edit that follows.
    SetMultiEditMode(event.Modifiers());
    return AModeController::HandleDataEvents(event);
}

void AKitModeController::ScaleDataStepEventInfo(DataInfo* info, uint32_t modifiers, uint32_t when, bool& relative)
{
    // The pad field steps in semitones and the layer field in plain steps.
    switch (fSelectedProperty)
    {
        case -4:
            AModeController::ScaleDataStepEventInfo(info, modifiers, when, relative, AProperty::kSemitoneUnits, 0.0f,
                                                    true);
            return;
        case -1:
            AModeController::ScaleDataStepEventInfo(info, modifiers, when, relative, AProperty::kStepUnits, 0.0f,
                                                    true);
            return;
        default:
            break;
    }
    const AKitPropertyHandler* handler = SelectedPropertyHandler();
    if (handler == nullptr)
        return;
    if (handler == &sPitchHandler)
    {
        // Steps move to the next whole semitone; with no layer to read there is no pitch to
        // move from, and the edit below skips the pad.
        boost::shared_ptr<D2Urod::InstrumentLayer> layer;
        const float pitch = CurrentLayer(layer) ? layer->get_pitch() : 0.0f;
        // Pitch alone passes its current value and false. Every other property passes 0 and true.
        AModeController::ScaleDataStepEventInfo(info, modifiers, when, relative, handler->GetPropertyUnits(), pitch,
                                                false);
        return;
    }
    AModeController::ScaleDataStepEventInfo(info, modifiers, when, relative, handler->GetPropertyUnits(), 0.0f, true);
}

bool AKitModeController::SetSelectedProperty(const DataInfo* info, bool relative, bool)
{
    // The kit-name field steps through the kit list. A kit is loaded through SelectKitPathIndex(0)
    // only when the new index is valid and differs from the current one.
    if (fSelectedProperty == -5 && !IsChildController())
    {
        if (fKitPaths)
        {
            const int size = static_cast<int>(fKitPaths->Size(true));
            const int current = static_cast<int>(fKitPaths->CurrentIndex());
            const int index = CalculateNewIndex(current, size, info, relative, true);
            if (index >= 0 && index != current)
            {
                fKitPaths->SelectIndex(static_cast<unsigned>(index));
                SelectKitPathIndex(0);
            }
        }
        return true;
    }
    // On the audition screen only the kit name can change; every other selection returns false.
    if (fCurrentScreen == kAuditionScreen)
        return false;
    switch (fSelectedProperty)
    {
        case -5:
            return true;
        case -4:
            // The pad field steps over the 13 pads; SelectPad refreshes the screen when the pad
            // changes.
            SelectPad(CalculateNewIndex(fCurrentPad, 13, info, relative, true));
            return true;
        case -3:
        case -2:
        {
            if (!fSamplePaths)
                return true;
            const AHardwareFile before = fSamplePaths->CurrentFile();
            // When the list has no current file but one was remembered, the first step only
            // reselects the remembered file.
            if (before == AHardwareFile::kInvalidFile && fLastSampleFile != AHardwareFile::kInvalidFile)
            {
                fSamplePaths->Select(fLastSampleFile);
            }
            else
            {
                // The sample field moves one file in the direction of the offset, whatever its
                // size. The category field moves by the size of the offset.
                const int offset = CalculateOffset(static_cast<int>(fSamplePaths->CategoryCount()), info);
                if (fSelectedProperty == -3)
                {
                    if (offset < 0)
                        fSamplePaths->PreviousFile(true, 1);
                    else if (offset > 0)
                        fSamplePaths->NextFile(true, 1);
                }
                else
                {
                    if (offset < 0)
                        fSamplePaths->PreviousCategory(-offset);
                    else if (offset > 0)
                        fSamplePaths->NextCategory(offset);
                }
            }
            // A step that wrapped around still moved: the pad takes whatever the list shows now.
            const AHardwareFile after = fSamplePaths->CurrentFile();
            if (after != AHardwareFile::kInvalidFile && after != before)
                SetPadSample(fCurrentPad, after);
            return true;
        }
        case -1:
        {
            // The layer field steps over the 16 layers 0..15.
            const int layer = CalculateNewIndex(fCurrentLayer, 16, info, relative, true);
            if (layer != fCurrentLayer)
                EditPadLayer(layer);
            return true;
        }
        default:
            break;
    }
    const AKitPropertyHandler* handler = SelectedPropertyHandler();
    ADrumkit* kit = Kit();
    if (handler == nullptr || info == nullptr)
        return true;
    // Relative edits truncate delta to whole steps, and NaN gives 0. For example, 2.7 gives 2 and
    // -1.5 gives -1.
    const int steps = static_cast<int>(std::isnan(info->delta) ? 0.0f : info->delta);
    if (IsFlowHandler(handler))
    {
        // Key-span notes and chop indices are held by their handlers, not by a pad: one change.
        if (relative)
            handler->Increment(kit, static_cast<int>(fCurrentNote), fCurrentLayer, steps);
        else
            handler->Set(kit, static_cast<int>(fCurrentNote), fCurrentLayer, info->delta);
    }
    else if (kit != nullptr)
    {
        unsigned long first = 0;
        unsigned long end = 0;
        // Edits apply to the notes in [first, end) chosen by the multi-edit mode. Pads whose layer
        // has no sample are skipped.
        InstrumentIndicesForMultiEditMode(first, end);
        // The current note is released before its trigger mode changes.
        if (handler == &sTriggerHandler)
            TriggerNote(static_cast<int>(fCurrentNote), 0.0f);
        for (unsigned long note = first; note < end; ++note)
        {
            if (!kit->LayerHasSample(static_cast<int>(note), fCurrentLayer))
                continue;
            try
            {
                if (relative)
                    handler->Increment(kit, static_cast<int>(note), fCurrentLayer, steps);
                else
                    handler->Set(kit, static_cast<int>(note), fCurrentLayer, info->delta);
            }
            catch (const std::exception&)
            {
                // This pad is skipped; the others are still changed.
            }
        }
        // fDirty is set even when every pad was skipped.
        fDirty = true;
    }
    // fSelectedProperty is 0..3 here, because every negative selection returned above.
    if (AKitScreen* screen = CurrentScreen())
        screen->SetFButtonValue(FormattedKitPropertyValue(handler), static_cast<AScreen::FButtonIndex>(fSelectedProperty));
    UpdateScreenGauges(handler);
    UpdateFunctionButtonDial(handler, fSelectedProperty);
    return true;
}

// ---- LCD drags ----

void AKitModeController::ScreenControlChanged(float value, float change, std::string identifier)
{
    // On the GUI thread: the newest drag of each control waits for the firmware thread, which
    // alone changes the kit.
    const FirmwareEventModifiers modifiers = GetCurrentKeyModifiers();
    {
        // The map keeps only the newest drag of each control.
        std::lock_guard<std::mutex> lock(fControlChangesLock);
        fControlChanges[identifier] = ControlChange{value, change, modifiers};
    }
    // Only the first drag since the last apply posts an action. Later drags only overwrite the map
    // entries.
    if (fControlChangesPosted.exchange(true))
        return;
    AddAction(new AControlChangesAction(this));
    // A Redraw event is posted for the queued action to run on.
    AFirmwareServices::Post(AFirmwareEvent(Redraw, nullptr, 0, nullptr, kNoModifiers));
}

void AKitModeController::ApplyControlChanges()
{
    std::map<std::string, ControlChange> changes;
    {
        std::lock_guard<std::mutex> lock(fControlChangesLock);
        // The swap and the flag reset happen under the same lock. A drag arriving after the swap
        // therefore posts a new action.
        changes.swap(fControlChanges);
        fControlChangesPosted.store(false);
    }
    ADrumkit* kit = Kit();
    for (const auto& entry : changes)
    {
        const std::string& identifier = entry.first;
        const ControlChange& drag = entry.second;
        SetMultiEditMode(drag.fModifiers);
        // The handler is looked up before the kit check, so an unknown id throws even when no kit
        // is loaded.
        const AKitPropertyHandler* handler = HandlerForControlIdentifier(identifier);
        if (kit == nullptr)
            continue;
        // Later drags of a control replace earlier ones that waited: the change is taken from
        // where the control stands now, so the pointer's place is reached once.
        float change = drag.fChange;
        boost::shared_ptr<D2Urod::InstrumentLayer> layer;
        if (handler == &sStartPointHandler || handler == &sEndPointHandler)
        {
            if (CurrentLayer(layer) && layer->get_sample() && layer->get_sample()->get_total_frames() > 0)
            {
                const boost::shared_ptr<D2Urod::Sample> sample = layer->get_sample();
                const unsigned frame = handler == &sStartPointHandler ? sample->get_start_frame() : sample->get_end_frame();
                // For trim points the change is the target fraction minus the current one. For
                // example, value 0.5 with start frame 1000 of 4000 gives 0.5 - 0.25 = 0.25.
                change = drag.fValue - static_cast<float>(frame) / static_cast<float>(sample->get_total_frames());
            }
        }
        else if (AEditKitScreen* edit = EditScreen())
        {
            if (const AScreenGauge* gauge = edit->GaugeNamed(identifier))
                change = drag.fValue - gauge->FloatValue();
        }
        if (handler == &sPitchHandler)
            change *= sPitchHandler.LimiterRange<float>(kit, static_cast<int>(fCurrentNote), fCurrentLayer);
        unsigned long first = 0;
        unsigned long end = 0;
        InstrumentIndicesForMultiEditMode(first, end);
        for (unsigned long note = first; note < end; ++note)
        {
            if (!kit->LayerHasSample(static_cast<int>(note), fCurrentLayer))
                continue;
            try
            {
                handler->Set(kit, static_cast<int>(note), fCurrentLayer, change);
                fDirty = true;
            }
            catch (const std::exception&)
            {
            }
        }
    }
    // Pad information is redrawn once, after all the changes.
    if (!changes.empty())
        DisplayCurrentPadInformation();
}

// ---- Keeping the screens in step ----

void AKitModeController::UpdateScreenGauges(const AKitPropertyHandler* handler)
{
    if (handler == nullptr)
        return;
    // Outside edit-screen editing, only the keyspan and autochop screens are updated.
    if (!Editing() || fCurrentScreen != kEditScreen)
    {
        AKeyspanKitScreen* keyspan = KeyspanScreen();
        if (keyspan == nullptr || (fCurrentScreen != kKeyspanScreen && fCurrentScreen != kAutochopScreen))
            return;
        if (handler == &sKeyspanStartNoteHandler)
        {
            const int value = sKeyspanStartNoteHandler.GetValue();
            // Note values split into a note within the octave and a bank. For example, 29 gives
            // note 5 in bank 2.
            keyspan->SetStartNote(value % 12);
            keyspan->SetStartBank(value / 12);
        }
        else if (handler == &sKeyspanEndNoteHandler)
        {
            const int value = sKeyspanEndNoteHandler.GetValue();
            keyspan->SetEndNote(value % 12);
            keyspan->SetEndBank(value / 12);
        }
        else if (handler == &sAutochopChopStartHandler || handler == &sAutochopChopEndHandler)
        {
            const int value = AutochopSaveEndNote(sKeyspanStartNoteHandler.GetValue());
            // This end note can be negative. The double modulo keeps the note in 0..11, so -3
            // gives 9, while the division truncates toward zero and gives bank 0.
            keyspan->SetEndNote(((value % 12) + 12) % 12);
            keyspan->SetEndBank(value / 12);
        }
        return;
    }
    AEditKitScreen* edit = EditScreen();
    ADrumkit* kit = Kit();
    if (edit == nullptr || kit == nullptr)
        return;
    const boost::shared_ptr<D2Urod::Instrument> instrument = kit->InstrumentForNote(static_cast<int>(fCurrentNote), false);
    if (!instrument)
        return;
    const boost::shared_ptr<D2Urod::InstrumentLayer> layer = instrument->get_layer(fCurrentLayer);
    if (!layer)
        return;
    try
    {
        // Volume, pan, cutoff, resonance and pitch read the layer. The sends and envelope read the
        // instrument.
        if (handler == &sVolumeProperty)
            edit->SetVolume(handler->Value(layer));
        else if (handler == &sPanProperty)
            edit->SetPan(handler->Value(layer));
        else if (handler == &sCutOffHandler)
            edit->SetCutoff(handler->Value(layer));
        else if (handler == &sResonanceHandler)
            edit->SetRes(handler->Value(layer));
        else if (handler == &sPitchHandler)
            edit->SetPitch(layer->get_pitch());
        else if (handler == &sDelaySendHandler)
            edit->SetDelay(handler->Value(instrument));
        else if (handler == &sVerbSendHandler)
            edit->SetVerb(handler->Value(instrument));
        else if (handler == &sAttackHandler)
            edit->SetAttack(handler->Value(instrument));
        else if (handler == &sDecayHandler)
            edit->SetDecay(handler->Value(instrument));
        else if (handler == &sSustainHandler)
            edit->SetSustain(handler->Value(instrument));
        else if (handler == &sReleaseHandler)
            edit->SetRelease(handler->Value(instrument));
        else if (handler == &sStartPointHandler || handler == &sEndPointHandler)
            edit->UpdateTrimPoints();
        else if (handler == &sStartVelocityHandler || handler == &sEndVelocityHandler)
        {
            // Velocities 0..127 are shown as 0..1. For example, 127 gives 1.0.
            const float start = static_cast<float>(sStartVelocityHandler.Value(kit, static_cast<int>(fCurrentNote), fCurrentLayer)) / 127.0f;
            const float end = static_cast<float>(sEndVelocityHandler.Value(kit, static_cast<int>(fCurrentNote), fCurrentLayer)) / 127.0f;
            edit->SetVelocityRange(start, end);
            edit->SetLayerVelocityRange(fCurrentLayer, start, end);
        }
    }
    catch (const std::exception&)
    {
        // A value that cannot be read leaves its gauge as it was.
    }
}

void AKitModeController::UpdateFunctionButtonDial(const AKitPropertyHandler* handler, int key)
{
    AEditKitScreen* edit = EditScreen();
    ADrumkit* kit = Kit();
    if (fCurrentScreen != kEditScreen || edit == nullptr || handler == nullptr || kit == nullptr)
        return;
    float value = 0.0f;
    boost::shared_ptr<D2Urod::InstrumentLayer> layer;
    // The dial shows (value - minimum) / range. For example, minimum 0, range 200 and value 50
    // give 0.25. Non-properties, a zero range, a missing layer or a failed read show 0.
    if (CurrentLayer(layer) && dynamic_cast<const AKitNonProperty*>(handler) == nullptr && handler->Range() != 0)
    {
        try
        {
            value = static_cast<float>(handler->Value(kit, static_cast<int>(fCurrentNote), fCurrentLayer) -
                                       handler->Minimum()) /
                    static_cast<float>(handler->Range());
        }
        catch (const std::exception&)
        {
            value = 0.0f;
        }
    }
    edit->SetFButtonPercentage(value, static_cast<AScreen::FButtonIndex>(key));
}

void AKitModeController::DisplayCurrentPadInformation()
{
    std::string layerText = std::to_string(fCurrentLayer + 1);
    std::string sampleName = "<none>";
    std::string category = "<none>";
    bool loadable = true;
    boost::shared_ptr<D2Urod::InstrumentLayer> layer;
    if (CurrentLayer(layer))
    {
        const AHardwareFile& file = layer->file();
        if (file != AHardwareFile::kInvalidFile)
        {
            sampleName = file.GetNameWithoutCategory();
            category = file.GetCategory();
            // Missing, not a sample, or there but unreadable when the kit was loaded: red.
            const ADrumkit* kit = Kit();
            loadable = file.Exists() && ASampleFile::CanLoad(file) &&
                       (layer->get_sample() || kit == nullptr || !kit->SampleIsUnreadable(file));
        }
        if (const boost::shared_ptr<D2Urod::Sample> sample = layer->get_sample())
        {
            const int frames = static_cast<int>(sample->get_total_frames());
            // The trim handlers' ranges are bounded by the sample's frame count.
            sStartPointHandler.SetRange(sStartPointHandler.Minimum(), frames);
            sEndPointHandler.SetRange(sEndPointHandler.Minimum(), frames);
        }
    }
    if (AKitScreen* screen = CurrentScreen())
        screen->SetPadInfo(CurrentPadName(), category, sampleName, loadable, layerText);
    // RefreshPage redraws the current page, so the soft keys and gauges follow the new pad.
    RefreshPage();
}

void AKitModeController::UpdatePadIcons()
{
    AAuditionKitScreen* audition = AuditionScreen();
    if (fCurrentScreen != kAuditionScreen || audition == nullptr)
        return;
    ADrumkit* kit = Kit();
    // Each pad's group is the lowercased category of its layer 0 sample. It is empty when there is
    // no kit, instrument or sample.
    for (int pad = 0; pad < AAuditionKitScreen::kPadCount; ++pad)
    {
        std::string group;
        if (kit != nullptr)
        {
            const int note = PadIndexToMidiNote(static_cast<uint32_t>(pad));
            if (const boost::shared_ptr<D2Urod::Instrument> instrument = kit->InstrumentForNote(note, false))
            {
                const boost::shared_ptr<D2Urod::InstrumentLayer> layer = instrument->get_layer(0);
                if (layer && layer->get_sample())
                    group = Utility::LowerCase(layer->get_sample()->GetFile().GetCategory());
            }
        }
        audition->SetGroupForPad(pad, group);
    }
}

void AKitModeController::UpdateVelocityGaugePanel()
{
    AEditKitScreen* edit = EditScreen();
    ADrumkit* kit = Kit();
    if (!Editing() || fCurrentScreen != kEditScreen || edit == nullptr || kit == nullptr)
        return;
    const boost::shared_ptr<D2Urod::Instrument> instrument = kit->InstrumentForNote(static_cast<int>(fCurrentNote), false);
    if (!instrument)
        return;
    // The layer panel is cleared first, so slots whose layers are now missing are not left drawn.
    edit->ResetLayers();
    for (int slot = 0; slot < 16; ++slot)
    {
        if (const boost::shared_ptr<D2Urod::InstrumentLayer> layer = instrument->get_layer(slot))
            edit->SetLayerVelocityRange(slot, layer->get_start_velocity(), layer->get_end_velocity());
    }
}

std::string AKitModeController::FormattedKitPropertyValue(const AKitPropertyHandler* handler) const
{
    ADrumkit* kit = Kit();
    if (handler == nullptr || kit == nullptr)
        return std::string();
    return handler->FormattedValue(kit, static_cast<int>(fCurrentNote), fCurrentLayer);
}

int AKitModeController::LayerButtonId() const
{
    // Layers 0..7 map to buttons 1..8, and so do layers 8..15 in the upper set. For example, layer
    // 10 in the upper set gives button 3.
    return fCurrentLayer + 1 - (fUpperLayers ? 8 : 0);
}

bool AKitModeController::CurrentLayer(boost::shared_ptr<D2Urod::InstrumentLayer>& layer) const
{
    // The layer is reset first, so a false result always leaves it empty.
    layer.reset();
    ADrumkit* kit = Kit();
    if (kit == nullptr)
        return false;
    if (const boost::shared_ptr<D2Urod::Instrument> instrument = kit->InstrumentForNote(static_cast<int>(fCurrentNote), false))
        layer = instrument->get_layer(fCurrentLayer);
    return static_cast<bool>(layer);
}
