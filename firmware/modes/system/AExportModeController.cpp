/*
 * Drives export mode. The pattern or song being exported is reached through an export target,
 * which is either the exported controller itself or one that the exportable controller makes and
 * this class owns. F buttons 1 and 2 show the export mode and the bit depth. Record arms a run and
 * Play starts it. Engine notifications arrive as messages; ListenerMessage only sets flags and
 * posts firmware events, and HandleEventImpl does the work. A deactivation in the middle of a run
 * stops the engine and either offers the finished files for saving or closes at once. The export
 * mode is read and written as persistent settings through the hardware file manager.
 */
#include "firmware/modes/system/AExportModeController.h"

#include "base/errors/AImplementationException.h"
#include "base/messages/ABroadcaster.h"
#include "base/messages/AEnvelope.h"
#include "base/messages/ATaskMessage.h"
#include "base/xml/LocalFileMng.h"
#include "engine/core/facade/CoreExport.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/lcd/screens/AScreenManager.h"
#include "firmware/leds/ALedManager.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/lcd/screens/AWaitScreen.h"
#include "firmware/modes/model/pattern/APattern.h"
#include "firmware/core/framework/AModeFactories.h"
#include "firmware/modes/model/sample/ASampleEditor.h"
#include "firmware/core/framework/AExportableModeController.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/storage/ACategorizedSaveScreen.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <tinyxml.h>

const char* const AExportModeController::kPersistentSettingsNode = "ExportModeController";

namespace
{
    // Indexed by ExportMode, so the order must match the enum from kExportModeMixdown to
    // kExportModePads; ReadPersistentSettings parses the same strings.
    const char* const kExportModeNames[] = {"Mixdown", "Live", "Tracks", "Pads"};

    void LightRecordLed(bool on)
    {
        // With no LED manager installed the LED call is skipped.
        if (ALedManager* leds = ALedManager::Installed())
            leds->LightLed("Record", on, ALedManager::kContinuous);
    }
}

const char* AExportModeController::ExportModeName(ExportMode mode)
{
    // Any value outside Mixdown..Pads, for example 7, falls back to "Mixdown".
    return mode >= kExportModeMixdown && mode <= kExportModePads ? kExportModeNames[mode] : kExportModeNames[0];
}

AExportModeController::AExportModeController(MajorMode parentMode, AModeController* parent)
    : AModeController(Export, parent), fExportedMode(parentMode), fFinishTask(kMsgExportFinished)
{
    // Only song and pattern parents get a target and an exportable controller at construction.
    if (parentMode == AModeController::Song || parentMode == AModeController::Pattern)
        SetExportedMode(parentMode, parent);
}

AExportModeController::~AExportModeController()
{
    // Beat and finish messages stop before teardown begins, so ListenerMessage no longer reaches
    // this controller.
    ABroadcaster::RemoveListener(this);
    // A job still moving files ends first; it only touches its own copies.
    fFinishTask.waitForThreadToExit(-1);
    ReleaseDialogs();
    AScreenManager::Installed()->PopScreen(&fScreen);
}

void AExportModeController::SetExportedMode(MajorMode mode, AModeController* controller)
{
    fExportedMode = mode;
    fExportedController = controller;
    fExportable = dynamic_cast<AExportableModeController*>(controller);
    // Any target owned from an earlier call is dropped before a new one is chosen.
    fOwnedTarget.reset();
    fTarget = dynamic_cast<AExportTarget*>(controller);
    // Pattern and song mode hand the target that drives them.
    if (fTarget == nullptr && fExportable != nullptr && (mode == AModeController::Pattern || mode == Song))
    {
        fOwnedTarget = fExportable->MakeExportTarget();
        fTarget = fOwnedTarget.get();
    }
    // Other modes only record the controller and take no object.
    if (mode == Song || mode == AModeController::Pattern)
        TakeExportedObject();
}

void AExportModeController::TakeExportedObject()
{
    if (const ASystemSettings* settings = ASystemSettings::Installed())
        fExport16Bit = settings->ExportBitDepth() == 16;
    // Beats and seeks drive the progress redraws posted by ListenerMessage.
    ABroadcaster::AddListenerForMessage(kMsgBeat, this);
    ABroadcaster::AddListenerForMessage(kMsgTransportSeek, this);
    // Saved here so Exit, ExportTerminated and deactivation can restore it after a run.
    SaveSoloMuteState();
    UpdateNumberOfExports();
    fExports.clear();
    fObjectTaken = true;
}

AExportableModeController* AExportModeController::PatternController() const
{
    if (fExportedMode != AModeController::Pattern)
        throw AImplementationException(
            "ExportModeController: Pattern mode controller requested for a mode that cannot provide it.");
    // Pattern mode hands its own export target; a stand-in that is a target itself is not it.
    return fOwnedTarget ? fExportable : nullptr;
}

APattern* AExportModeController::Pattern() const
{
    if (fExportedMode != AModeController::Pattern || fTarget == nullptr)
        return nullptr;
    // It returns null when the target's media is not an APattern.
    return dynamic_cast<APattern*>(fTarget->Media());
}

void AExportModeController::SaveSoloMuteState()
{
    if (fExportable != nullptr)
        fExportable->SaveSoloMuteState();
}

void AExportModeController::RevertSoloMuteState()
{
    if (fExportable != nullptr)
        fExportable->RevertSoloMuteState();
}

void AExportModeController::TerminateExportOnLoop(bool terminate)
{
    if (fTarget != nullptr)
        fTarget->SetTerminateExportOnLoop(terminate);
}

void AExportModeController::LoadMediaSamples()
{
    if (fTarget != nullptr)
        fTarget->LoadMediaSamples();
}

void AExportModeController::ControllerStop()
{
    if (fTarget != nullptr)
        fTarget->ControllerStop();
}

bool AExportModeController::ObjectIsEmpty() const
{
    // No target counts as empty, so HandleRecord refuses to arm.
    return fTarget == nullptr || fTarget->ObjectIsEmpty();
}

AHardwareFile AExportModeController::ObjectFile() const
{
    return fTarget != nullptr ? fTarget->ObjectFile() : AHardwareFile();
}

// ---- Settings node ----

bool AExportModeController::ReadPersistentSettings(TiXmlNode& node)
{
    // A missing node reads as an empty string, which like any unknown text leaves Mixdown; for
    // example "Pads" gives kExportModePads.
    const std::string text = D2Urod::LocalFileMng::readXmlString(&node, "ExportMode", std::string(), true, false);
    ExportMode mode = kExportModeMixdown;
    if (text == "Live")
        mode = kExportModeLive;
    else if (text == "Mixdown")
        mode = kExportModeMixdown;
    else if (text == "Tracks")
        mode = kExportModeTracks;
    else if (text == "Pads")
        mode = kExportModePads;
    fExportMode = mode;
    return true;
}

bool AExportModeController::WritePersistentSettings(TiXmlElement& element)
{
    // It writes the same name strings that ReadPersistentSettings accepts, so the setting survives
    // a write and read.
    D2Urod::LocalFileMng::writeXmlString(&element, "ExportMode", ExportModeName(fExportMode.load()));
    return true;
}

void AExportModeController::UseDefaultSettings()
{
    fExportMode = kExportModeMixdown;
}

// ---- Life ----

void AExportModeController::Activate()
{
    AModeController::Activate();
    // The stored mode is read before the page is shown, so the F button shows it.
    if (AHardwareFileManager* files = AHardwareFileManager::Installed())
        files->ReadPersistentSettings(this);
    AScreenManager::Installed()->PushScreen(&fScreen, this);
    for (AScreen::FButtonIndex key : {AScreen::kFButton1, AScreen::kFButton2})
    {
        fScreen.SetFButtonWantsSelection(true, key);
        fScreen.SetFButtonLabelOnly(false, key);
    }
    fScreen.SetFButtonLabel("Export Mode", AScreen::kFButton1);
    fScreen.SetFButtonLabel("Bit Depth", AScreen::kFButton2);
    UpdateNumberOfExports();
    ShowPage();
    // The page is filled before property 0 is selected, so F button 1 is selected with its value
    // in place.
    SelectPagePropertyAtIndex(0);
    DisplayProgressStatus();
    LoadMediaSamples();
    LightModeLed(GetModeType(), true);
}

bool AExportModeController::HandleDeactivate(bool immediate)
{
    // It returns true once deactivation is complete, and false when a save offer is left open
    // without FinishDeactivate having been called.
    LightModeLed(GetModeType(), false);
    if (AHardwareFileManager* files = AHardwareFileManager::Installed())
        files->WritePersistentSettings(this);
    AScreenManager::Installed()->PopScreen(&fScreen);
    if (!fExporting.load())
    {
        FinishDeactivate();
        return true;
    }

    // The run is stopped in order: the driving controller, then the engine; the flag is cleared
    // and solo and mute are restored.
    fDeactivateWhenFinished = true;
    ControllerStop();
    Core::TerminateExport();
    fExporting = false;
    RevertSoloMuteState();
    if (immediate)
    {
        // Nothing is left behind in the samples folder.
        DeleteTemporaryFiles();
        FinishDeactivate();
        return true;
    }

    // The file being written when the run stopped is not kept by the engine: only finished
    // files are offered for naming.
    if (GetExportMode() == kExportModeMixdown || GetExportMode() == kExportModeLive)
    {
        if (!fExportFile.Exists())
        {
            FinishDeactivate();
            return true;
        }
        HandleSaveExport(fExportFile);
        return false;
    }
    // Entries whose file never came into being are dropped; for example, with three exports where
    // the third was cut short, two remain to offer.
    for (auto it = fExports.begin(); it != fExports.end();)
        it = it->fFile.Exists() ? it + 1 : fExports.erase(it);
    if (fExports.empty())
    {
        FinishDeactivate();
        return true;
    }
    HandleSaveExport(RunProposal());
    return false;
}

void AExportModeController::FinishDeactivate()
{
    LightRecordLed(false);
    // Looping export is turned off again on every way out.
    TerminateExportOnLoop(false);
    AModeController::FinishDeactivate();
}

void AExportModeController::UpdateImpl(ADisplay& display)
{
    if (Active())
        fScreen.Display(display);
}

bool AExportModeController::WantsChildMode(MajorMode mode)
{
    // Sample is accepted on top of whatever the base wants.
    return mode == Sample || AModeController::WantsChildMode(mode);
}

bool AExportModeController::ActivateSampleChild(AModeController* child)
{
    // Edit + Sample reaches the mode switch first: its sample mode is refused before a
    // finished export, and otherwise opens the last exported file.
    if (!fLastExportValid)
        return false;
    if (ASampleEditor* sampleMode = dynamic_cast<ASampleEditor*>(child))
        sampleMode->LockSample(fExportFile);
    child->Activate();
    return true;
}

// ---- Properties ----

void AExportModeController::ShowPage()
{
    // Properties 2 and 3 are blanked, so only F buttons 1 and 2 carry settings.
    for (int index = 0; index < 4; ++index)
        UpdatePropertyInfo(index);
    const AHardwareFile file = ObjectFile();
    fScreen.SetObjectName(file.GetFileBaseName());
    fScreen.SetHeaderLocation(file.GetFilesystem());
}

void AExportModeController::UpdatePropertyInfo(int index)
{
    switch (index)
    {
        case 0:
            fScreen.SetFButtonValue(ExportModeName(fExportMode.load()), AScreen::kFButton1);
            break;
        case 1:
            fScreen.SetFButtonValue(fExport16Bit ? "16" : "24", AScreen::kFButton2);
            break;
        case 2:
        case 3:
        {
            // The property index is used directly as the F-button index.
            const AScreen::FButtonIndex key = static_cast<AScreen::FButtonIndex>(index);
            fScreen.SetFButtonWantsSelection(false, key);
            fScreen.SetFButtonLabelOnly(true, key);
            fScreen.SetFButtonLabel(std::string(), key);
            fScreen.SetFButtonValue(std::string(), key);
            break;
        }
        default:
            break;
    }
}

void AExportModeController::SetExportMode(ExportMode mode)
{
    fExportMode = mode;
    UpdatePropertyInfo(0);
}

void AExportModeController::SetExportBitDepth(bool sixteenBit)
{
    fExport16Bit = sixteenBit;
    if (ASystemSettings* settings = ASystemSettings::Installed())
        settings->SetExportBitDepth(sixteenBit ? 16 : 24);
    UpdatePropertyInfo(1);
}

bool AExportModeController::SetExportProperty(int index, const DataInfo* info, bool)
{
    if (index == 0)
    {
        // Without event data the step is forward. Only a delta of exactly -1 steps back: from 0 it
        // gives (0 + 3) % 4 = 3, and from 3 forward it gives (3 + 1) % 4 = 0.
        const int step = info != nullptr ? static_cast<int>(info->delta) : 1;
        const int current = fExportMode.load();
        const int next = step == -1 ? (current + 3) % 4 : (current + 1) % 4;
        SetExportMode(static_cast<ExportMode>(next));
    }
    else if (index == 1)
    {
        // Any change, in either direction, toggles between 16 and 24 and also stores the choice in
        // the system settings.
        SetExportBitDepth(!fExport16Bit);
    }
    return true;
}

bool AExportModeController::SelectPagePropertyAtIndex(int index)
{
    // Only properties 0 and 1 can be selected; others answer false and leave the selection as it
    // is.
    if (index != 0 && index != 1)
        return false;
    fScreen.SelectFButton(static_cast<AScreen::FButtonIndex>(index));
    fSelectedPropertyIndex = index;
    return true;
}

int AExportModeController::MinPropertyIndex() const
{
    return 0;
}

int AExportModeController::SelectedPropertyIndex() const
{
    return fSelectedPropertyIndex;
}

bool AExportModeController::SetSelectedProperty(const DataInfo* info, bool relative, bool)
{
    const int index = SelectedPropertyIndex();
    // With nothing selected the event is still reported as handled.
    if (index < 0)
        return true;
    return SetExportProperty(index, info, relative);
}

bool AExportModeController::HandleFunctionButtonPress(int key)
{
    // The result is ignored: presses of F buttons that cannot be selected are consumed too.
    SelectPagePropertyAtIndex(key);
    return true;
}

// ---- Events ----

bool AExportModeController::HandleEventImpl(const AFirmwareEvent& event)
{
    switch (event.Type())
    {
        case ::Play:
            // A second run never starts over one under way.
            if (fExporting.load())
                return true;
            // Counters and the list of finished files are reset before HandlePlay starts a new
            // run.
            fTrackIndex = 0;
            fPadIndex = 0;
            fExports.clear();
            UpdateNumberOfExports();
                    return HandlePlay();
        case Stop:
            return HandleStop();
        case Record:
            HandleRecord();
            return true;
        case RecordOn:
            // RecordOn and RecordOff toggle only when the armed state differs, so repeating either
            // changes nothing.
            if (!fRecordArmed)
                HandleRecord();
            return true;
        case RecordOff:
            if (fRecordArmed)
                HandleRecord();
            return true;
        case SeekToBeginning:
        case SeekBackward:
        case SeekForward:
            // Seeks are reported as handled only while armed and not in Live mode.
            return fRecordArmed && GetExportMode() != kExportModeLive;
        case FunctionButton:
            return HandleFunctionButtonPress(static_cast<int>(event.DataValue()));
        case SampleMode:
            return HandleSample(event);
        case Cursor:
        case CursorStep:
            return HandleCursorEvents(event);
        case Data:
        case DataStep:
            return HandleDataEvents(event);
        case Edit:
            return true;
        case Exit:
            // Solo and mute are restored before HandleExit, which may destroy this controller.
            RevertSoloMuteState();
            HandleExit();
            return true;
        case ExportTerminated:
            // It is restored even when the termination arrives late.
            RevertSoloMuteState();
            // One that arrives after the run was stopped another way changes nothing.
            if (!fExporting.load())
                return true;
            // Mixdown and Live produce one file, offered for saving at once; Tracks and Pads go on
            // to the next export.
            if (GetExportMode() == kExportModeMixdown || GetExportMode() == kExportModeLive)
            {
                fExporting = false;
                HandleSaveExport(fExportFile);
            }
            else
            {
                HandleNextExport();
            }
            return true;
        case ExportComplete:
            CompleteExport();
            return true;
        case Redraw:
            // Returning false leaves the Redraw event for other handlers as well.
            if (fProgressPending.load())
                DisplayProgressStatus();
            return false;
        default:
            return false;
    }
}

void AExportModeController::HandleRecord()
{
    LoadMediaSamples();
    // The empty check comes first, so the message appears even while a run is under way.
    if (ObjectIsEmpty())
    {
        AConfirmationScreen::Confirm("The object cannot be exported because it is empty.", std::string(), "OK",
                                     nullptr, nullptr, nullptr);
        return;
    }
    if (fExporting.load())
        return;
    // Arming toggles only between runs.
    fRecordArmed = !fRecordArmed;
    LightRecordLed(fRecordArmed);
}

bool AExportModeController::HandleStop()
{
    // Stop is left unhandled unless an armed run is under way.
    if (!fExporting.load() || !fRecordArmed)
        return false;
    // In non-Live modes Stop is swallowed and the run carries on; only Live ends on Stop and
    // offers its file.
    if (GetExportMode() != kExportModeLive)
        return true;
    ControllerStop();
    Core::TerminateExport();
    fExporting = false;
    HandleSaveExport(fExportFile);
    return true;
}

bool AExportModeController::HandleSample(const AFirmwareEvent& event)
{
    // Only Edit together with Sample is taken; a plain Sample event is left to others.
    if (!event.HasModifier(kEditButtonPressed))
        return false;
    // Before any finished export the press is consumed and nothing opens.
    if (!fLastExportValid)
        return true;
    AModeRequest request;
    request.fMode = Sample;
    request.fTopmost = this;
    request.fParent = this;
    request.fFile = &fExportFile;
    AModeController* sampleMode = AModeFactories::Make(request);
    // A sample mode that fails to activate is deleted here.
    if (sampleMode != nullptr && !ActivateChildController(sampleMode))
        delete sampleMode;
    return true;
}

void AExportModeController::HandleExit()
{
    // Closed through the parent when there is one; this controller may be gone afterwards.
    if (AModeController* parent = GetParentController())
        parent->DeleteChildController();
    else
        Deactivate(false);
    ABroadcaster::BroadcastMessage(kMsgModeStateChanged, AEnvelope());
}

void AExportModeController::ListenerMessage(const MessageInfo& info)
{
    switch (info.fId)
    {
        case kMsgBeat:
        case kMsgTransportSeek:
            // The exchange lets only the first beat or seek post a Redraw until the flag is
            // cleared, so a burst of beats yields one event.
            if (!fProgressPending.exchange(true))
                AFirmwareServices::Post(AFirmwareEvent(Redraw, nullptr, 0, nullptr, kNoModifiers));
            break;
        case kMsgExportFinished:
        {
            if (info.fEnvelope.MessageId() != 11)
                break;
            ATaskMessage message;
            info.fEnvelope.GetMessage(message);
            // Finish messages from tasks other than fFinishTask are ignored.
            if (message.Task() != &fFinishTask)
                break;
            // The rest happens on the firmware thread: the wait screen ends on this event.
            fFinishReported = true;
            AFirmwareServices::Post(AFirmwareEvent(ExportComplete, nullptr, 0, nullptr, kNoModifiers));
            break;
        }
        default:
            break;
    }
}
