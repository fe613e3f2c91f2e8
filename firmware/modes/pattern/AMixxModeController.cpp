#include "firmware/modes/pattern/AMixxModeController.h"

#include "base/messages/ABroadcaster.h"
#include "firmware/core/firmware/AFirmware.h"
#include "base/messages/ATrackParamMessage.h"
#include "firmware/modes/kit/model/ADrumkit.h"
#include "firmware/modes/pattern/model/APattern.h"
#include "firmware/modes/pattern/APatternModeController.h"

#include <tinyxml.h>

#include <memory>

namespace
{
    // The track pattern mode works on; pattern mode does not choose another one yet.
    constexpr int kCurrentTrack = 0;
}

AMixxModeController::AMixxModeController(APatternModeController* pattern)
    : AModeController(Mixx, nullptr), fPatternMode(pattern)
{
}

AMixxModeController::~AMixxModeController()
{
    AFirmware::getInstance()->PopScreen(&fScreen);
}

void AMixxModeController::Activate()
{
    AModeController::Activate();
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
    AFirmware::getInstance()->PushScreen(&fScreen, this);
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
    TiXmlElement mode("Mode");
    mode.SetAttribute("name", "Mixx");
    element.InsertEndChild(mode);
    AModeController::WriteState(element);
}

bool AMixxModeController::WantsChildMode(MajorMode mode)
{
    const bool framework = AModeController::WantsChildMode(mode);
    const bool pattern = fPatternMode != nullptr && fPatternMode->WantsChildMode(mode);
    return framework || pattern || mode == Mixx;
}

bool AMixxModeController::ActivateExportChild(AModeController* child)
{
    if (fPatternMode == nullptr)
        return false;
    // Export works on pattern mode: the child goes to pattern mode and this mode closes. This
    // controller is deleted at the end; only copies are used from there on.
    APatternModeController* pattern = fPatternMode;
    RemoveFromAncestry();
    pattern->RemoveFromAncestry();
    const bool taken = pattern->ActivateChildController(child);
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
    HandleExit();
    return false;
}

bool AMixxModeController::ActivateSongChild(AModeController* child)
{
    return fPatternMode != nullptr && fPatternMode->ActivateSongChild(child);
}

bool AMixxModeController::HandleDeactivate(bool)
{
    AFirmware::getInstance()->PopScreen(&fScreen);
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
    ABroadcaster::BroadcastMessage(kMsgModeStateChanged, AEnvelope());
    return true;
}

bool AMixxModeController::HandleEventImpl(const AFirmwareEvent& event)
{
    switch (event.Type())
    {
    case FunctionButton:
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
        if (fSelectedPropertyIndex >= 0)
            HandleFunctionButtonPress(fSelectedPropertyIndex);
        return true;
    case Delete:
    case Edit:
    case InsertCopy:
        return true;
    case Track:
        // Pattern mode does not pick tracks yet: the key goes on to it.
        return false;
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
    if (Active())
        fScreen.Display(display);
}

bool AMixxModeController::SelectPagePropertyAtIndex(int index)
{
    if (index > 3)
        return false;
    if (index >= 0)
    {
        // No soft key holds a property yet: the selection stays where it is.
        return false;
    }
    if (index != kTrackNumberIdentifier)
        return false;
    fScreen.SelectTrackId(true);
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

void AMixxModeController::ScaleDataStepEventInfo(DataInfo* info, uint32_t modifiers, uint32_t when, bool& relative)
{
    if (fSelectedPropertyIndex < 0)
        AModeController::ScaleDataStepEventInfo(info, modifiers, when, relative, AProperty::kStepUnits, 0.0f, true);
}

bool AMixxModeController::SetSelectedProperty(const DataInfo*, bool, bool)
{
    // The track number: pattern mode does not change tracks yet, so it stays on track 1.
    if (fSelectedPropertyIndex >= 0)
        return false;
    DisplaySelectedTrackInfo();
    return true;
}

void AMixxModeController::ScreenControlChanged(float, float, std::string)
{
    // No Mixx property of the pattern answers to a control's name yet: nothing changes and no
    // redraw is posted.
}

void AMixxModeController::CurrentTrackChanged()
{
    DisplaySelectedTrackInfo();
}

bool AMixxModeController::DisplaySelectedTrackInfo()
{
    if (fPatternMode == nullptr)
        return false;
    const AMixx strip;
    fScreen.SetTrackInfo(std::to_string(kCurrentTrack + 1), CurrentTrackKitName());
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
    return true;
}

std::string AMixxModeController::CurrentTrackKitName() const
{
    const APattern* pattern = fPatternMode != nullptr ? fPatternMode->CurrentPattern() : nullptr;
    if (pattern == nullptr)
        return "no pattern";
    // The kit's file names it; nothing is loaded for a name.
    return pattern->KitPathForTrack(kCurrentTrack).GetFileBaseName();
}

bool AMixxModeController::HandleFunctionButtonPress(int key)
{
    // With no soft-key pages the arrows have no page to turn to.
    if (key == AScreen::kNextArrowIdentifier || key == AScreen::kPreviousArrowIdentifier)
        return true;
    SelectPagePropertyAtIndex(key);
    return true;
}

bool AMixxModeController::HandleTrackParamEvent(const AFirmwareEvent& event)
{
    // The message is this mode's from here on; no property answers to its name yet.
    std::unique_ptr<ATrackParamMessage> message(static_cast<ATrackParamMessage*>(event.Data()));
    return true;
}
