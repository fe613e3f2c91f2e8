/*
 * Runs a mix-page mode on top of pattern mode. It shows the current track's strip (level, pan,
 * sends, filter) on its own screen and lays the pattern's Mixx property handlers out four to a
 * page on soft keys. Values change from the data wheel, from drags on the screen's controls and
 * from track-parameter events. Every read or write of the pattern, track or strip goes through the
 * pattern-mode controller it was given; without one, reads answer empty defaults and writes do
 * nothing. Export, kit and song children are handed to pattern mode, and asking for Mixx again
 * closes this mode.
 */
#include "firmware/modes/pattern/AMixxModeController.h"

#include "base/messages/ABroadcaster.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/lcd/screens/AScreenManager.h"
#include "base/messages/ATrackParamMessage.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/model/pattern/APattern.h"
#include "firmware/modes/pattern/APatternModeController.h"
#include "firmware/modes/pattern/screens/ADrawingLock.h"

#include <tinyxml.h>

#include <exception>
#include <map>
#include <memory>

namespace
{
    // A slot that holds no handler: no name, no value, not selectable.
    const APatternPropertyHandler sEmptyHandler("", 0, 0, AProperty::kLevelUnits, EmptyFormatter, nullptr, nullptr,
                                                false);

    // Fails for null and for any handler that is not selectable, so the soft-key searches skip
    // both.
    bool IsSelectable(const APatternPropertyHandler* handler)
    {
        return handler != nullptr && handler->Selectable();
    }

    // Negative property indexes the screen selects itself: -1 the track number.
    typedef void (AMixxScreen::*Selector)(bool);
    // Only -1 has an entry; any other negative index makes SelectPagePropertyAtIndex answer false.
    const std::map<int, Selector> kPropertySelecterMap = {{-1, &AMixxScreen::SelectTrackId}};

    // A handler at overall position p sits on page p / 4, key p % 4; for example, position 6 is
    // page 1, key 2.
    constexpr int kKeysPerPage = 4;
}

// The layout is given the empty handler to fill the slots that have no handler.
AMixxModeController::AMixxModeController(APatternModeController* pattern)
    : AModeController(Mixx, nullptr), fLayout(&sEmptyHandler), fPatternMode(pattern)
{
    // Without a pattern the layout stays without handlers; Activate tries again.
    LayoutPages();
}

AMixxModeController::~AMixxModeController()
{
    // Pops the screen in case it is still pushed when the controller goes away.
    AScreenManager::Installed()->PopScreen(&fScreen);
}

void AMixxModeController::LayoutPages()
{
    if (fPatternMode != nullptr && Pattern() != nullptr)
        fLayout.AppendHandlers(APattern::MixxPropertiesBegin(), APattern::MixxPropertiesEnd());
}

void AMixxModeController::Activate()
{
    AModeController::Activate();
    // Each identifier ties a screen control to a name that ControlHandler looks up; "FilterParam2"
    // is also the name ControlHandler accepts for the second filter parameter.
    fScreen.SetTrackIdIdentifier(kTrackNumberIdentifier);
    fScreen.SetPanIdentifierString("Pan", kPanIdentifier);
    fScreen.SetVolumeIdentifierString("Level", kLevelIdentifier);
    fScreen.SetFreakIdentifierString("FreakSnd", kFreakIdentifier);
    fScreen.SetDelayIdentifierString("DelaySnd", kDelayIdentifier);
    fScreen.SetVerbIdentifierString("VerbSnd", kVerbIdentifier);
    fScreen.SetFilterParam1IdentifierString("Freq", kFilterParamOneIdentifier);
    fScreen.SetFilterParam2IdentifierString("FilterParam2", kFilterParamTwoIdentifier);
    fScreen.AddControlListener(this);
    if (fPatternMode != nullptr)
        if (APattern* pattern = fPatternMode->CurrentPattern())
            fScreen.SetHeaderLocation(pattern->Name().GetFilesystem());
    AScreenManager::Installed()->PushScreen(&fScreen, this);
    if (fPatternMode != nullptr)
        fPatternMode->ForceLoad();
    // A pattern that pattern mode read after this mode was made still gets its pages.
    if (fLayout.HandlerCount() == 0)
        LayoutPages();
    // Selects the track number (-1) first, then sets page 0, so the ShowPage inside
    // CurrentTrackChanged lays out page 0.
    SelectPagePropertyAtIndex(kTrackNumberIdentifier);
    fCurrentPage = 0;
    CurrentTrackChanged();
    LightModeLed(GetModeType(), true);
}

bool AMixxModeController::HandleRealtimeEvent(const AFirmwareEvent&)
{
    // Pads and MIDI notes pass on to pattern mode below.
    return false;
}

void AMixxModeController::WriteState(TiXmlElement& element)
{
    // The Mode element named Mixx is appended before the base state.
    TiXmlElement mode("Mode");
    mode.SetAttribute("name", "Mixx");
    element.InsertEndChild(mode);
    AModeController::WriteState(element);
}

bool AMixxModeController::WantsChildMode(MajorMode mode)
{
    const bool framework = AModeController::WantsChildMode(mode);
    const bool pattern = fPatternMode != nullptr && fPatternMode->WantsChildMode(mode);
    // Mixx itself is always wanted, so a second Mixx request reaches ActivateMixxChild, which
    // closes this mode.
    return framework || pattern || mode == Mixx;
}

bool AMixxModeController::ActivateExportChild(AModeController* child)
{
    if (fPatternMode == nullptr)
        return false;
    // Export works on pattern mode: the child goes to pattern mode and this mode closes. This
    // controller is deleted at the end; only copies are used from there on.
    APatternModeController* pattern = fPatternMode;
    // Both controllers leave the ancestry before the child is activated on pattern mode.
    RemoveFromAncestry();
    pattern->RemoveFromAncestry();
    const bool taken = pattern->ActivateChildController(child);
    // Deactivated after the hand-off; the answer is pattern mode's.
    HandleDeactivate(false);
    return taken;
}

bool AMixxModeController::ActivateKitChild(AModeController* child)
{
    return fPatternMode != nullptr && fPatternMode->ActivateKitChild(child);
}

bool AMixxModeController::ActivateMixxChild(AModeController*)
{
    // Asking for Mixx inside Mixx closes it. The offered controller is let go first, so that
    // closing does not take it along; the answer false leaves it to its maker, and the framework
    // touches this controller afterwards only while it lives.
    RemoveFromAncestry();
    // Closes this mode; the false answer leaves the offered controller to its maker.
    HandleExit();
    return false;
}

bool AMixxModeController::ActivateSongChild(AModeController* child)
{
    return fPatternMode != nullptr && fPatternMode->ActivateSongChild(child);
}

bool AMixxModeController::HandleDeactivate(bool)
{
    // Deactivation pops the screen, turns off the mode LED, then finishes.
    AScreenManager::Installed()->PopScreen(&fScreen);
    LightModeLed(GetModeType(), false);
    FinishDeactivate();
    return true;
}

bool AMixxModeController::HandleExit()
{
    // Closed through the parent; nothing of this controller is touched afterwards.
    if (AModeController* parent = GetParentController())
        parent->DeleteChildController();
    else
        Deactivate(false);
    // Only a broadcast follows the close, and it uses no member.
    ABroadcaster::BroadcastMessage(kMsgModeStateChanged, AEnvelope());
    return true;
}

bool AMixxModeController::HandleEventImpl(const AFirmwareEvent& event)
{
    switch (event.Type())
    {
    case FunctionButton:
        // The function key number travels in the event's data pointer.
        return HandleFunctionButtonPress(static_cast<int>(reinterpret_cast<intptr_t>(event.Data())));
    case MixxMode:
    case Exit:
        return HandleExit();
    case Cursor:
    case CursorStep:
        return HandleCursorEvents(event);
    case Data:
    case DataStep:
        return HandleDataEvents(event);
    case DataButton:
        // Acts as a press of the selected soft key; with the track number selected (-1) it does
        // nothing.
        if (fSelectedPropertyIndex >= 0)
            HandleFunctionButtonPress(fSelectedPropertyIndex);
        return true;
    // Swallowed, so these edit keys do not reach the modes below.
    case Delete:
    case Edit:
    case InsertCopy:
        return true;
    case Track:
        // Pattern mode handles the track change; the strip is redrawn only when it took the event.
        if (!HandleTrackButton(event))
            return false;
        CurrentTrackChanged();
        return true;
    case TrackVolume:
    case TrackPan:
    case TrackFreq:
    case TrackQAmp:
        return HandleTrackParamEvent(event);
    default:
        return false;
    }
}

void AMixxModeController::UpdateImpl(ADisplay& display)
{
    // Draws only while the mode is active.
    if (Active())
        fScreen.Display(display);
}

bool AMixxModeController::SelectPagePropertyAtIndex(int index)
{
    // Only keys 0 to 3 are valid. When the index is below the current selection the search runs
    // backward; otherwise it runs forward, and a forward search that passes key 3 leaves the
    // selection as it was.
    if (index > 3)
        return false;
    if (index >= 0)
    {
        int found = 0;
        if (fSelectedPropertyIndex > index)
            found = fLayout.FindPreviousSoftKeyIf(index, IsSelectable, fCurrentPage);
        else
        {
            found = fLayout.FindNextSoftKeyIf(index, IsSelectable, fCurrentPage);
            if (found > 3)
                return false;
        }
        // Nothing selectable below: the keys are all deselected and the index says so.
        fScreen.SelectFButton(static_cast<AScreen::FButtonIndex>(found));
        fSelectedPropertyIndex = found;
        return true;
    }
    // Negative indexes are accepted only if they are in the selector map.
    const auto selector = kPropertySelecterMap.find(index);
    if (selector == kPropertySelecterMap.end())
        return false;
    (fScreen.*(selector->second))(true);
    fSelectedPropertyIndex = index;
    return true;
}

int AMixxModeController::MinPropertyIndex() const
{
    return -1;
}

int AMixxModeController::SelectedPropertyIndex() const
{
    return fSelectedPropertyIndex;
}

const APatternPropertyHandler* AMixxModeController::SelectedPropertyHandler() const
{
    if (fSelectedPropertyIndex < 0)
        return nullptr;
    // HandlerAt looks up by page and key, so the same key on another page gives another handler.
    return fLayout.HandlerAt(fCurrentPage, static_cast<unsigned long>(fSelectedPropertyIndex));
}

void AMixxModeController::ScaleDataStepEventInfo(DataInfo* info, uint32_t modifiers, uint32_t when, bool& relative)
{
    // With the track number selected, the step uses step units.
    if (fSelectedPropertyIndex < 0)
    {
        AModeController::ScaleDataStepEventInfo(info, modifiers, when, relative, AProperty::kStepUnits, 0.0f, true);
        return;
    }
    if (const APatternPropertyHandler* handler = SelectedPropertyHandler())
        AModeController::ScaleDataStepEventInfo(info, modifiers, when, relative, handler->GetPropertyUnits(), 0.0f,
                                                true);
}

bool AMixxModeController::SetSelectedProperty(const DataInfo* info, bool relative, bool)
{
    bool answer = true;
    // With a key selected its property is set; with the track number selected, the track index is
    // stepped over the NumTracks tracks.
    if (fSelectedPropertyIndex >= 0)
        answer = SetMixxProperty(info, relative);
    else if (fSelectedPropertyIndex == kTrackNumberIdentifier && fPatternMode != nullptr)
        SetCurrentTrack(CalculateNewIndex(TrackIndex(), APattern::NumTracks(), info, relative, true));
    // The strip is redrawn unless setting the property failed.
    if (answer)
        DisplaySelectedTrackInfo();
    return answer;
}

bool AMixxModeController::SetMixxProperty(const DataInfo* info, bool relative)
{
    const APatternPropertyHandler* handler = SelectedPropertyHandler();
    // No handler answers true: having nothing to set is not a failure.
    if (handler == nullptr)
        return true;
    try
    {
        SetPropertyValue(handler, info, relative);
        UpdatePropertyInfo(handler, fSelectedPropertyIndex);
    }
    catch (const std::exception&)
    {
        return false;
    }
    return true;
}

void AMixxModeController::ScreenControlChanged(float value, float delta, std::string identifier)
{
    const APatternPropertyHandler* handler = ControlHandler(identifier);
    if (handler == nullptr || Pattern() == nullptr)
        return;
    const float range = static_cast<float>(handler->Range());
    // Example: a Range of 100 with value 0.5 and delta 0.01 gives DataInfo(50, 1.01).
    const DataInfo info(range * value, (range + 1.0f) * delta);
    // The drag arrives on the GUI thread, while the LCD may be drawn on the firmware thread:
    // the controls change under the lock the drawing holds.
    const ADrawingLock lock;
    try
    {
        SetPropertyValue(handler, &info, true);
    }
    catch (const std::exception&)
    {
        // No pattern or no such track: the drag changes nothing.
        return;
    }
    DisplaySelectedTrackInfo();
    // A redraw is posted so the firmware thread draws the change.
    AFirmwareServices::Post(AFirmwareEvent(Redraw, nullptr, 0, nullptr, kNoModifiers));
}

const APatternPropertyHandler* AMixxModeController::ControlHandler(const std::string& identifier) const
{
    const auto named = APattern::MixxPropertyNamed(identifier);
    if (named != APattern::MixxPropertiesEnd())
        return *named;
    // The second filter parameter's control carries the current track's name for it ("Q" or
    // "Gain"), while the one shared handler is named after the track whose filter was set last.
    if (Pattern() == nullptr)
        return nullptr;
    // The second parameter's current name for this track, taken from the strip.
    const std::string secondName = CurrentTrackMixx().FilterParam(1).first;
    if (identifier != secondName && identifier != "FilterParam2")
        return nullptr;
    // The shared second-filter handler is the last in the Mixx list.
    return *(APattern::MixxPropertiesEnd() - 1);
}

void AMixxModeController::CurrentTrackChanged()
{
    DisplaySelectedTrackInfo();
}

bool AMixxModeController::DisplaySelectedTrackInfo()
{
    if (fPatternMode == nullptr)
        return false;
    // The strip is copied once; every control is filled from that copy, then the soft keys through
    // ShowPage.
    const AMixx strip = CurrentTrackMixx();
    // Tracks are shown counting from 1: index 0 shows "1".
    fScreen.SetTrackInfo(std::to_string(TrackIndex() + 1), CurrentTrackKitName());
    fScreen.SetTrackLevel(strip.NormalizedLevel());
    fScreen.SetTrackPan(static_cast<float>(strip.Pan()));
    fScreen.SetFreakSend(strip.NormalizedFreakSend());
    fScreen.SetDelaySend(strip.NormalizedDelaySend());
    fScreen.SetVerbSend(strip.NormalizedVerbSend());
    const std::pair<std::string, float> first = strip.NormalizedFilterParam(0);
    const std::pair<std::string, float> second = strip.NormalizedFilterParam(1);
    fScreen.SetFilterParamLabels(first.first, second.first);
    fScreen.SetFilterParamOneValue(first.second);
    fScreen.SetFilterParamTwoValue(second.second);
    ShowPage(fCurrentPage);
    return true;
}

void AMixxModeController::ShowPage(int page)
{
    // An out-of-range page keeps the current page but still refreshes its keys.
    if (page >= 0 && static_cast<unsigned long>(page) < fLayout.PageCount())
        fCurrentPage = page;
    for (int slot = 0; slot < kKeysPerPage; ++slot)
        UpdatePropertyInfo(fLayout.HandlerAt(fCurrentPage, static_cast<unsigned long>(slot)), slot);
    if (fSelectedPropertyIndex < 0)
        return;
    // A selection that is still selectable on the new page stays. Otherwise it moves back to the
    // previous selectable key, or to key 0 when the search answers past the last key.
    if (IsSelectable(fLayout.HandlerAt(fCurrentPage, static_cast<unsigned long>(fSelectedPropertyIndex))))
        return;
    fSelectedPropertyIndex = fLayout.FindPreviousSoftKeyIf(fSelectedPropertyIndex, IsSelectable, fCurrentPage);
    if (fSelectedPropertyIndex >= kKeysPerPage)
        fSelectedPropertyIndex = 0;
    fScreen.SelectFButton(static_cast<AScreen::FButtonIndex>(fSelectedPropertyIndex));
}

void AMixxModeController::NextPage()
{
    // Without pages (no pattern when the mode was made) there is nowhere to turn to.
    const int pages = static_cast<int>(fLayout.PageCount());
    if (pages == 0)
        return;
    // Wraps forward: from the last of 3 pages it goes to page 0.
    ShowPage((fCurrentPage + 1) % pages);
}

void AMixxModeController::PreviousPage()
{
    const int pages = static_cast<int>(fLayout.PageCount());
    if (pages == 0)
        return;
    // Wraps backward: with 3 pages, page 0 becomes 3, and (3 - 1) % 3 gives page 2.
    if (fCurrentPage == 0)
        fCurrentPage = pages;
    ShowPage((fCurrentPage - 1) % pages);
}

void AMixxModeController::UpdatePropertyInfo(const APatternPropertyHandler* handler, int slot)
{
    const AScreen::FButtonIndex key = static_cast<AScreen::FButtonIndex>(slot);
    fScreen.SetFButtonWantsSelection(IsSelectable(handler), key);
    // No Mixx key is a plain function: every one shows its value.
    fScreen.SetFButtonLabelOnly(false, key);
    fScreen.SetFButtonLabel(handler != nullptr ? handler->fName : "", key);
    // The empty handler shows no value; any other handler, even null, asks FormattedValue.
    fScreen.SetFButtonValue(handler == &sEmptyHandler ? std::string() : FormattedValue(handler), key);
    UpdateFunctionButtonDial(handler, slot);
}

void AMixxModeController::UpdateFunctionButtonDial(const APatternPropertyHandler* handler, int slot)
{
    if (handler == nullptr)
        return;
    const AScreen::FButtonIndex key = static_cast<AScreen::FButtonIndex>(slot);
    float percentage = 0.0f;
    APattern* pattern = Pattern();
    if (handler != &sEmptyHandler && pattern != nullptr && handler->Range() != 0)
    {
        try
        {
            // The dial fraction is (value - minimum) / range; for example, minimum -64, range 128
            // and value 0 give 0.5. A zero range is skipped to avoid dividing by zero, and a throw
            // shows 0.
            percentage = static_cast<float>(handler->Value(pattern, TrackIndex()) - handler->Minimum()) /
                         static_cast<float>(handler->Range());
        }
        catch (const std::exception&)
        {
            percentage = 0.0f;
        }
    }
    fScreen.SetFButtonPercentage(percentage, key);
}

bool AMixxModeController::HandleFunctionButtonPress(int key)
{
    // Arrow keys turn pages; any other key number selects that soft key.
    if (key == AScreen::kNextArrowIdentifier)
        NextPage();
    else if (key == AScreen::kPreviousArrowIdentifier)
        PreviousPage();
    else
        SelectPagePropertyAtIndex(key);
    return true;
}

bool AMixxModeController::HandleTrackParamEvent(const AFirmwareEvent& event)
{
    // The message is this mode's from here on, and freed however the handling ends.
    std::unique_ptr<ATrackParamMessage> message(static_cast<ATrackParamMessage*>(event.Data()));
    if (!message || Pattern() == nullptr)
        return true;
    std::string name;
    switch (event.Type())
    {
    case TrackVolume:
        name = "Level";
        break;
    case TrackPan:
        name = "Pan";
        break;
    case TrackFreq:
        name = "Freq";
        break;
    default:
        // TrackQAmp and any other type map to the second filter parameter's name.
        name = APattern::MixxFilterParamTwoName();
        break;
    }
    // The control is refreshed when the changed handler is on the current page, or when the
    // message is for the current track.
    if (HandleTrackParamEvent(*message, name) || message->TrackIndex() == TrackIndex())
        RefreshTrackParamControl(event.Type());
    return true;
}

bool AMixxModeController::HandleTrackParamEvent(const ATrackParamMessage& message, const std::string& name)
{
    const auto found = APattern::MixxPropertyNamed(name);
    if (found == APattern::MixxPropertiesEnd())
        return false;
    const APatternPropertyHandler* handler = *found;
    APattern* pattern = Pattern();
    // The value is brought into the handler's range and applied as a relative step from the
    // current value: target 40 with current 30 sets a delta of 10.
    const int target = handler->Interpolate(message.Value());
    {
        const ADrawingLock lock;
        const int delta = target - handler->Value(pattern, message.TrackIndex());
        handler->SetValue(pattern, message.TrackIndex(), true, static_cast<float>(delta), false);
    }
    const long position = found - APattern::MixxPropertiesBegin();
    // The soft key is updated only when the handler is on the current page.
    if (position / kKeysPerPage != fCurrentPage)
        return false;
    UpdatePropertyInfo(handler, static_cast<int>(position % kKeysPerPage));
    return true;
}

void AMixxModeController::RefreshTrackParamControl(FirmwareEventType type)
{
    // The controls show the current track's strip on either page.
    const AMixx strip = CurrentTrackMixx();
    // Only the control for this event's type is updated.
    switch (type)
    {
    case TrackVolume:
        fScreen.SetTrackLevel(strip.NormalizedLevel());
        break;
    case TrackPan:
        fScreen.SetTrackPan(static_cast<float>(strip.Pan()));
        break;
    case TrackFreq:
        fScreen.SetFilterParamOneValue(strip.NormalizedFilterParam(0).second);
        break;
    default:
        fScreen.SetFilterParamTwoValue(strip.NormalizedFilterParam(1).second);
        break;
    }
}

bool AMixxModeController::HandleTrackButton(const AFirmwareEvent& event)
{
    return fPatternMode != nullptr && fPatternMode->HandleTrackButton(event);
}

// ---- What Mixx mode asks of pattern mode ----
// Strips change under the screen stack's lock: live notes are offered to the modes under it,
// so a note never copies a half-changed strip.

APattern* AMixxModeController::Pattern() const
{
    // These forward to pattern mode; without it they answer null, track 0, a default strip or
    // empty strings, and the setters do nothing.
    return fPatternMode != nullptr ? fPatternMode->Pattern() : nullptr;
}

int AMixxModeController::TrackIndex() const
{
    return fPatternMode != nullptr ? fPatternMode->TrackIndex() : 0;
}

void AMixxModeController::SetCurrentTrack(int track)
{
    if (fPatternMode != nullptr)
        fPatternMode->SetCurrentTrack(track);
}

AMixx AMixxModeController::CurrentTrackMixx() const
{
    return fPatternMode != nullptr ? fPatternMode->CurrentTrackMixx() : AMixx();
}

std::string AMixxModeController::CurrentTrackKitName() const
{
    return fPatternMode != nullptr ? fPatternMode->CurrentTrackKitName() : std::string();
}

std::string AMixxModeController::FormattedValue(const APatternPropertyHandler* handler) const
{
    return fPatternMode != nullptr ? fPatternMode->FormattedValue(handler) : std::string();
}

void AMixxModeController::SetPropertyValue(const APatternPropertyHandler* handler, const DataInfo* info,
                                           bool relative) const
{
    if (fPatternMode == nullptr)
        return;
    // The property is set under the drawing lock, so a frame being drawn never sees a half-changed
    // strip.
    const ADrawingLock lock;
    fPatternMode->SetPropertyValue(handler, info, relative);
}
