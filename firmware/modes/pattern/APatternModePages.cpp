// Pattern mode's screens and soft-key pages: the audition and edit screens, their pages, the
// selection of LCD fields and soft keys, data-wheel edits and the pattern information shown.

#include "firmware/modes/pattern/APatternModeController.h"

#include "base/messages/ABroadcaster.h"
#include "firmware/core/framework/ADeleteChildOnDeactivateEventAction.h"
#include "firmware/lcd/screens/AScreenManager.h"
#include "firmware/core/framework/ValueFormatters.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/pattern/APatternNonProperty.h"
#include "firmware/modes/model/pattern/properties/APatternTempoPropertyHandler.h"
#include "firmware/modes/model/pattern/properties/PatternPropertyHandlers.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Soft-key functions for the audition page. Their order matches the keys 0 to 3 that
    // HandleFunctionButtonPress acts on.
    APatternNonProperty sEmptyHandler("", EmptyFormatter);
    APatternSoftKeyFunction sRenameHandler("File", EmptyFormatter);
    APatternSoftKeyFunction sEditHandler("Edit", EmptyFormatter);
    APatternSoftKeyFunction sNewPatternHandler("New", EmptyFormatter);
    APatternSoftKeyFunction sBrowseHandler("Browse", EmptyFormatter);

    // Built on first use, with the pattern's tempo limits rounded outward to whole numbers so the
    // fractional extremes stay inside the range.
    APatternTempoPropertyHandler& TempoHandler()
    {
        static APatternTempoPropertyHandler handler(static_cast<int>(std::floor(APattern::MinTempo())),
                                                    static_cast<int>(std::ceil(APattern::MaxTempo())));
        return handler;
    }

    // The audition screen selects only the pattern name. The edit screen adds track, track type,
    // kit and tempo, in the order the negative field indices are searched.
    const AScreenPropertyInfo<APatternScreen> kAuditionScreenPropertyInfo[] = {
        {APatternModeController::kPatternNameField, &APatternScreen::SelectPattern}};
    const AScreenPropertyInfo<APatternScreen> kEditScreenPropertyInfo[] = {
        {APatternModeController::kPatternNameField, &APatternScreen::SelectPattern},
        {APatternModeController::kTrackField, &APatternScreen::SelectTrack},
        {APatternModeController::kTrackTypeField, &APatternScreen::SelectTrackType},
        {APatternModeController::kKitNameField, &APatternScreen::SelectKit},
        {APatternModeController::kTempoField, &APatternScreen::SelectTempo}};

    // Predicate for the soft-key searches: empty slots and handlers that refuse selection are
    // skipped.
    bool IsSelectable(const APatternPropertyHandler* handler)
    {
        return handler != nullptr && handler->Selectable();
    }

    AScreen::FButtonIndex Key(int key)
    {
        return static_cast<AScreen::FButtonIndex>(key);
    }
}

// May return null when no screen exists at the current index, so callers check the result.
APatternScreen* APatternModeController::CurrentScreen() const
{
    return fScreens[fCurrentScreenIndex];
}

// The audition layout holds the four soft-key functions. The edit layout holds every pattern
// property except "Step Div".
void APatternModeController::LayoutPages()
{
    const APatternPropertyHandler* const audition[] = {&sRenameHandler, &sEditHandler, &sNewPatternHandler,
                                                       &sBrowseHandler};
    fAuditionLayout.AppendHandlers(std::begin(audition), std::end(audition));
    const APattern::PropertyIterator stepDivision = APattern::PropertyNamed("Step Div");
    for (APattern::PropertyIterator handler = APattern::PropertiesBegin(); handler != APattern::PropertiesEnd();
         ++handler)
    {
        if (handler != stepDivision)
            fEditLayout.AppendHandler(*handler);
    }
}

// Indices outside the edit to step-edit range, or slots with no screen, leave the display as it
// is. Otherwise the old screen is popped before the new one is pushed and marked dirty, and engine
// ticks stop reaching this controller.
void APatternModeController::SetScreenByIndex(MajorScreenIndex index)
{
    if (index < kEditScreen || index > kStepEditScreen || fScreens[index] == nullptr)
        return;
    AScreenManager* screens = AScreenManager::Installed();
    if (APatternScreen* current = CurrentScreen())
        screens->PopScreen(current);
    fCurrentScreenIndex = index;
    APatternScreen* screen = fScreens[index];
    screen->SetDirty();
    screens->PushScreen(screen, this);
    ABroadcaster::RemoveListenerForMessage(kMsgEngineTick, this);
}

// The screen is switched first because the later steps draw through CurrentScreen. The layout and
// field table must be swapped before a field is selected and page 0 is shown.
void APatternModeController::HandleEdit()
{
    fEditing = true;
    SetScreenByIndex(kEditScreen);
    ForceLoad();
    fCurrentLayout = &fEditLayout;
    fScreenPropertyInfo = kEditScreenPropertyInfo;
    fScreenPropertyInfoCount = static_cast<int>(std::size(kEditScreenPropertyInfo));
    SelectPagePropertyAtIndex(kPatternNameField);
    ShowPage(0);
    CurrentPatternChanged();
    SetTrackButtonLedStates();
    ABroadcaster::BroadcastMessage(kMsgModeStateChanged, AEnvelope());
}

void APatternModeController::HandleAudition()
{
    // As a child, the parent is given an action that deletes this controller when it deactivates,
    // and the mode broadcast is still sent.
    if (IsChildController())
    {
        GetParentController()->AddAction(new ADeleteChildOnDeactivateEventAction(GetParentController()));
        Deactivate(false);
    }
    else
    {
        fEditing = false;
        SetScreenByIndex(kAuditionScreen);
        // Leaving the edit screen stops recording.
        if (fTransport.Recording())
            fTransport.Record(false);
        fCurrentLayout = &fAuditionLayout;
        fScreenPropertyInfo = kAuditionScreenPropertyInfo;
        fScreenPropertyInfoCount = static_cast<int>(std::size(kAuditionScreenPropertyInfo));
        SelectPagePropertyAtIndex(kPatternNameField);
        ShowPage(0);
        CurrentPatternChanged();
        SetTrackButtonLedStates();
    }
    ABroadcaster::BroadcastMessage(kMsgModeStateChanged, AEnvelope());
}

// Wraps the page into range, so with 3 pages a request for page 3 shows page 0. An empty layout
// keeps the current page, and each of the four soft keys is refreshed.
void APatternModeController::ShowPage(int page)
{
    const unsigned long count = fCurrentLayout->PageCount();
    if (count == 0)
        return;
    fCurrentPage = static_cast<int>(static_cast<unsigned long>(page) % count);
    for (int key = 0; key < 4; ++key)
        UpdatePropertyInfo(fCurrentLayout->HandlerAt(fCurrentPage, static_cast<unsigned long>(key)), key);
}

void APatternModeController::NextPage()
{
    ShowPage(fCurrentPage + 1);
}

// From page 0 the page is first set to the page count, so with 3 pages the previous page is 2.
void APatternModeController::PreviousPage()
{
    if (fCurrentPage == 0)
        fCurrentPage = static_cast<int>(fCurrentLayout->PageCount());
    ShowPage(fCurrentPage - 1);
}

// An empty slot leaves that key's label, value and dial unchanged.
void APatternModeController::UpdatePropertyInfo(const APatternPropertyHandler* handler, int key)
{
    APatternScreen* screen = CurrentScreen();
    if (screen == nullptr || handler == nullptr)
        return;
    screen->SetFButtonWantsSelection(handler->Selectable(), Key(key));
    // On the edit screen, soft-key functions show only their label.
    if (Editing())
        screen->SetFButtonLabelOnly(dynamic_cast<const APatternSoftKeyFunction*>(handler) != nullptr, Key(key));
    screen->SetFButtonLabel(handler->fName, Key(key));
    screen->SetFButtonValue(FormattedValue(handler), Key(key));
    UpdateFunctionButtonDial(handler, key);
}

// Sets the key's dial on the edit screen only. The position is (value - minimum) / range, so a
// value of 50 with minimum 0 and range 200 gives 0.25. Non-properties, zero ranges and throwing
// reads give 0.
void APatternModeController::UpdateFunctionButtonDial(const APatternPropertyHandler* handler, int key)
{
    if (fCurrentScreenIndex != kEditScreen || handler == nullptr || fScreens[kEditScreen] == nullptr)
        return;
    float position = 0.0f;
    APattern* pattern = Pattern();
    if (pattern != nullptr && dynamic_cast<const APatternNonProperty*>(handler) == nullptr && handler->Range() != 0)
    {
        try
        {
            position = static_cast<float>(handler->Value(pattern, TrackIndex()) - handler->Minimum()) /
                       static_cast<float>(handler->Range());
        }
        catch (const std::exception&)
        {
            position = 0.0f;
        }
    }
    fScreens[kEditScreen]->SetFButtonPercentage(position, Key(key));
}

std::string APatternModeController::FormattedValue(const APatternPropertyHandler* handler) const
{
    if (handler == nullptr)
        return std::string();
    const char* text = handler->FormattedValue(Pattern(), TrackIndex());
    // A handler that formats nothing yields an empty string.
    return text != nullptr ? std::string(text) : std::string();
}

void APatternModeController::SetPropertyValue(const APatternPropertyHandler* handler, const DataInfo* info,
                                              bool relative)
{
    if (handler == nullptr || info == nullptr || Pattern() == nullptr)
        return;
    // With relative true the delta steps the value; otherwise it sets the value.
    handler->SetValue(Pattern(), TrackIndex(), relative, info->delta, true);
    // While playing the new meter waits for the bar line; each beat shows the totals again.
    if (handler == &PatternPropertyHandlers::SignatureHandler())
        DisplayBarAndBeatTotals();
}

// Zero and above select soft keys, while negative indices select the screen fields. Soft keys are
// searched backwards when moving below the current selection and forwards otherwise. A result
// outside 0 to 3 changes nothing and returns false.
bool APatternModeController::SelectPagePropertyAtIndex(int index)
{
    APatternScreen* screen = CurrentScreen();
    if (screen == nullptr)
        return false;
    if (index >= 0)
    {
        const int key = fSelectedPropertyIndex > index
                            ? fCurrentLayout->FindPreviousSoftKeyIf(index, IsSelectable, fCurrentPage)
                            : fCurrentLayout->FindNextSoftKeyIf(index, IsSelectable, fCurrentPage);
        if (key < 0 || key > 3)
            return false;
        screen->SelectFButton(Key(key));
        fSelectedPropertyIndex = key;
        return true;
    }
    // On the audition screen, any field other than the name goes to the name field when a soft key
    // was selected. Otherwise the search restarts from soft key 0.
    if (!Editing() && index > kPatternNameField)
    {
        if (fSelectedPropertyIndex >= 0)
            index = kPatternNameField;
        else
            return SelectPagePropertyAtIndex(0);
    }
    // Selects the field through its screen member function and records the field index as the
    // selection.
    for (int i = 0; i < fScreenPropertyInfoCount; ++i)
    {
        if (fScreenPropertyInfo[i] == index)
        {
            (screen->*fScreenPropertyInfo[i].fSelect)(true);
            fSelectedPropertyIndex = index;
            return true;
        }
    }
    return false;
}

int APatternModeController::MinPropertyIndex() const
{
    return kPatternNameField;
}

int APatternModeController::SelectedPropertyIndex() const
{
    return fSelectedPropertyIndex;
}

// A selected soft key scales by its handler's units. The track field steps whole units and the
// tempo field uses fractional units around the current tempo, which is 120 without a pattern.
// Other fields keep the step unscaled.
void APatternModeController::ScaleDataStepEventInfo(DataInfo* info, uint32_t modifiers, uint32_t when, bool& relative)
{
    if (fSelectedPropertyIndex >= 0)
    {
        const APatternPropertyHandler* handler =
            fCurrentLayout->HandlerAt(fCurrentPage, static_cast<unsigned long>(fSelectedPropertyIndex));
        if (handler != nullptr)
            AModeController::ScaleDataStepEventInfo(info, modifiers, when, relative, handler->GetPropertyUnits(), 0.0f,
                                                    true);
        return;
    }
    if (fSelectedPropertyIndex == kTrackField)
        AModeController::ScaleDataStepEventInfo(info, modifiers, when, relative, AProperty::kStepUnits, 0.0f, true);
    else if (fSelectedPropertyIndex == kTempoField)
    {
        const float tempo = Pattern() != nullptr ? Pattern()->Tempo() : 120.0f;
        AModeController::ScaleDataStepEventInfo(info, modifiers, when, relative, AProperty::kFractionalUnits, tempo,
                                                true);
    }
}

// Applies a data step or dial turn to the selected field or soft key. The pattern and kit fields
// work on both screens, while track, tempo, type and soft keys need the edit screen.
bool APatternModeController::SetSelectedProperty(const DataInfo* info, bool relative, bool dial)
{
    if (info == nullptr)
        return false;
    // A child controller keeps its pattern: name edits are swallowed but reported as handled.
    if (fSelectedPropertyIndex == kPatternNameField && IsChildController())
        return true;
    // The dial on the pattern or kit name opens the browser instead of stepping through the list.
    if ((fSelectedPropertyIndex == kPatternNameField || fSelectedPropertyIndex == kKitNameField) && dial)
    {
        Browse();
        return true;
    }
    if (fSelectedPropertyIndex == kPatternNameField)
    {
        if (fPatternList)
        {
            const int size = static_cast<int>(fPatternList->Size(true));
            const int current = static_cast<int>(fPatternList->CurrentIndex());
            const int next = CalculateNewIndex(current, size, info, relative, true);
            // A negative or unchanged index loads nothing.
            if (next >= 0 && next != current)
            {
                fPatternList->SelectIndex(static_cast<unsigned>(next));
                SetPatternByIndex(0);
            }
        }
        return true;
    }
    if (fSelectedPropertyIndex == kKitNameField)
    {
        if (fKitList)
        {
            const int size = static_cast<int>(fKitList->Size(true));
            const int current = static_cast<int>(fKitList->CurrentIndex());
            const int next = CalculateNewIndex(current, size, info, relative, true);
            if (next >= 0 && next != current)
                SetKit(next);
        }
        return true;
    }
    if (!Editing())
        return false;
    switch (fSelectedPropertyIndex)
    {
        case kTrackField:
            SetTrack(CalculateNewIndex(TrackIndex(), APattern::NumTracks(), info, relative, true));
            return true;
        case kTempoField:
            if (APattern* pattern = Pattern())
            {
                TempoHandler().SetValue(pattern, TrackIndex(), relative, info->delta, true);
                DisplayTempo(pattern->Tempo());
            }
            return true;
        case kTrackTypeField:
            // Any step toggles the track between kit and external.
            SetSelectedTrackType(fExternalTrackActive ? APatternScreen::kKitTrack : APatternScreen::kExternalTrack);
            return true;
        default:
            break;
    }
    // From here only soft-key selections 0 to 3 carry a handler.
    if (fSelectedPropertyIndex < 0 || fSelectedPropertyIndex > 3)
        return false;
    const APatternPropertyHandler* handler =
        fCurrentLayout->HandlerAt(fCurrentPage, static_cast<unsigned long>(fSelectedPropertyIndex));
    SetPropertyValue(handler, info, relative);
    // The key's value and dial are redrawn at once, without a whole page refresh.
    if (APatternScreen* screen = CurrentScreen())
        screen->SetFButtonValue(FormattedValue(handler), Key(fSelectedPropertyIndex));
    UpdateFunctionButtonDial(handler, fSelectedPropertyIndex);
    return true;
}

// On the audition screen keys 0 to 3 are File, Edit, New and Browse, where New makes a pattern and
// then opens it for editing. On the edit screen key 6 pages forward, key 5 pages back, and any
// other key selects that soft key.
bool APatternModeController::HandleFunctionButtonPress(int key)
{
    if (!Editing())
    {
        switch (key)
        {
            case 0:
                HandleRename();
                break;
            case 1:
                HandleEdit();
                break;
            case 2:
                SetPatternByIndex(-1);
                HandleEdit();
                break;
            case 3:
                Browse();
                break;
            default:
                break;
        }
        return true;
    }
    if (key == 6)
        NextPage();
    else if (key == 5)
        PreviousPage();
    else
        SelectPagePropertyAtIndex(key);
    return true;
}

bool APatternModeController::HandleCursorButton()
{
    // Moves the selection off the step table and back onto the current field or key.
    fStepTableSelected = false;
    SelectPagePropertyAtIndex(fSelectedPropertyIndex);
    return true;
}

bool APatternModeController::HandleDataButton()
{
    // With a field selected the pattern is loaded; with a soft key selected the button acts as
    // that key press.
    if (fSelectedPropertyIndex < 0)
        ForceLoad();
    else
        HandleFunctionButtonPress(fSelectedPropertyIndex);
    return true;
}

bool APatternModeController::HandleInsertCopy()
{
    // Insert and copy act only on the track and pattern name fields; otherwise they are reported
    // handled without doing anything.
    if (fSelectedPropertyIndex == kTrackField)
        return InsertCopyTrack();
    if (fSelectedPropertyIndex == kPatternNameField)
        return HandleInsertCopyPattern();
    return true;
}

void APatternModeController::DisplayBarAndBeatTotals()
{
    APatternScreen* screen = CurrentScreen();
    APattern* pattern = Pattern();
    if (screen == nullptr || pattern == nullptr)
        return;
    // Sized for up to four bar digits and two beat digits plus the terminator.
    char bars[5];
    char beats[3];
    BarFormatter(static_cast<int>(pattern->LengthInBars(true)), bars, static_cast<int>(sizeof bars));
    // Without a beat clock the measure is shown as 4 beats.
    BeatFormatter(fBeatClock != nullptr ? fBeatClock->MeasureLength() : 4, beats, static_cast<int>(sizeof beats));
    screen->SetBarAndBeatTotals(bars, beats);
}

void APatternModeController::DisplayPatternInfo()
{
    APatternScreen* screen = CurrentScreen();
    if (screen == nullptr)
        return;
    APatternScreen::TrackType type;
    {
        const juce::ScopedLock lock(fPatternLock);
        // The kit pointer is read under the lock shared with the realtime thread.
        type = TrackTypeOfKit(fCurrentKit);
    }
    // The bank is shown from 1, in a buffer holding one digit.
    char bank[2];
    screen->SetBank(IntToString(static_cast<int>(BankIndex()) + 1, bank, static_cast<int>(sizeof bank)));
    char track[8];
    IntToString(TrackIndex() + 1, track, static_cast<int>(sizeof track));
    if (APattern* pattern = Pattern())
    {
        const AHardwareFile kitFile = pattern->KitPathForTrack(TrackIndex());
        std::string kitName = pattern->KitNameForTrack(TrackIndex());
        bool found = true;
        // The kit file is checked only for a loaded pattern; an unloaded one shows "not loaded"
        // and counts as found.
        if (pattern->Loaded())
            found = kitFile.Exists();
        else
            kitName = "not loaded";
        // An external track shows as external and never as a missing kit.
        if (kitName == "External" || pattern->TrackIsExternal(TrackIndex()))
        {
            type = APatternScreen::kExternalTrack;
            found = true;
        }
        screen->SetTrackInfo(track, kitName, found, type, kitFile.GetFilesystem());
        DisplayTempo(pattern->Tempo());
        pattern->LengthInBars(false);
        DisplayBarAndBeatTotals();
    }
    else
        screen->SetTrackInfo(track, "", true, type, AFilesystem());
    DisplayCurrentTime();
    // Redraws the soft keys for the current page with the new values.
    ShowPage(fCurrentPage);
}
