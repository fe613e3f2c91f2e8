// Sample mode's recording: arming, takes through the engine's export writer, the thru and the
// meter tick.
#include "firmware/modes/sample/ASampleModeController.h"

#include "firmware/leds/ALedManager.h"
#include "engine/core/facade/Core.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "base/util/Utility.h"
#include "firmware/modes/sample/screens/ASampleScreen.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/storage/AHardwareFileManager.h"

namespace
{
    // The export frame count at which PortTimerFired posts a Stop event. It is compared with
    // frames, not with a duration.
    constexpr int kMaxRecordingFrames = 134217728;

    // Lights or clears a named LED in continuous mode; it does nothing when no LED manager is
    // installed.
    void LightLed(const char* name, bool on)
    {
        if (ALedManager* leds = ALedManager::Installed())
            leds->LightLed(name, on, ALedManager::kContinuous);
    }
}

// Enters editing on the record screen. Thru is switched on only when there is no external input,
// and AutoenableThru records that in fThruAutoenabled so disarming or stopping can switch it back.
void ASampleModeController::HandleEnterRecord()
{
    fEditing = true;
    SetScreenByIndex(kRecordScreen);
    AutoenableThru(!AFirmwareServices::ExternalInput());
    SelectPagePropertyAtIndex(-1);
    ShowPage(0);
    DisplaySampleInfo();
}

// Outside the record screen the press is still reported as handled. On it, Record stops a running
// take or else toggles armed, and the Record LED then follows fRecordArmed.
bool ASampleModeController::HandleRecord()
{
    if (fScreenIndex != kRecordScreen)
        return true;
    if (fRecording)
    {
        HandleStop();
    }
    else if (fRecordArmed)
    {
        fRecordArmed = false;
        // Passing fThruAutoenabled toggles thru back only when arming had switched it on; a flag
        // cleared by a manual thru press leaves thru alone.
        AutoenableThru(fThruAutoenabled);
    }
    else
    {
        fRecordArmed = true;
        AutoenableThru(!AFirmwareServices::ExternalInput());
    }
    LightLed("Record", fRecordArmed);
    return true;
}

bool ASampleModeController::HandlePlay()
{
    // Play triggers the instrument at full velocity unless armed and idle. An armed Play with no
    // sample only updates the LED.
    if (!fRecordArmed || fRecording)
    {
        Core::TriggerInstrument(fInstrument, 1.0f, 0, 0.0f, -1, 0, nullptr);
    }
    else if (Sample() != nullptr)
    {
        AHardwareFileManager* files = AHardwareFileManager::Installed();
        // Undo state is captured before the temp file is reset, so the previous sample can be
        // restored after the take replaces it.
        Sample()->PrepareForUndo();
        fRecordingFile = files->GetTempRecordingFile();
        // A failed delete of a leftover temp file is ignored and the export is still attempted on
        // that path.
        try
        {
            fRecordingFile.DeleteOnDisk();
        }
        catch (const std::exception&)
        {
        }
        // The bit depth falls back to 16 when no system settings are installed.
        const int bits = ASystemSettings::Installed() != nullptr
                             ? ASystemSettings::Installed()->SamplingBitDepth()
                             : 16;
        if (!Core::PrepareExport(fRecordingFile.GetAbsolutePath(), 0, true, Sample()->RecordConfiguration(), bits))
        {
            ShowMessage("The recording could not be started.");
            // fRecording stays false here, so a later Stop only clears playing notes.
            fRecordingFile = AHardwareFile::kInvalidFile;
        }
        else
        {
            // fTimeRanOut is cleared before fRecording is set, so the timer thread can post this
            // take's own out-of-time Stop.
            fTimeRanOut = false;
            fRecording = true;
            StartUpdatingLength(true);
            Core::Start(false);
            Core::BeginExport();
        }
    }
    // The Play LED shows whether a take is running, so it stays off for a plain trigger.
    LightLed("Play", fRecording);
    return true;
}

bool ASampleModeController::HandleStop()
{
    LightLed("Play", false);
    // Without a take, Stop only silences playing notes.
    if (!fRecording)
    {
        Core::ClearPlayingNotes();
        return true;
    }
    // The flags are cleared first so the timer thread stops checking the length of this take.
    fRecording = false;
    fRecordArmed = false;
    Core::Stop();
    AutoenableThru(fThruAutoenabled);
    LightLed("Record", false);
    // The sample is loaded only if the engine reports the export written and the file exists on
    // disk.
    const bool written = Core::TerminateExport();
    StartUpdatingLength(false);
    if (Sample() != nullptr && written && fRecordingFile.Exists())
    {
        Sample()->LoadRecordingSample(fRecordingFile);
        RefreshCurrentSample(true);
        // exchange(false) reads and clears the flag in one step, so the out-of-time message
        // appears once per take.
        if (fTimeRanOut.exchange(false))
            ShowMessage("The recording stopped: no recording time is left.");
    }
    else
    {
        ShowMessage("The recording could not be written.");
    }
    return true;
}

bool ASampleModeController::HandleTrackButton(int track)
{
    // Only track button 10 is intercepted. It is swallowed while armed; otherwise a manual press
    // clears fThruAutoenabled so later automatic toggles leave thru alone, and false lets the
    // caller still process it.
    if (track != 10)
        return false;
    if (fRecordArmed)
        return true;
    if (fThruAutoenabled)
        fThruAutoenabled = false;
    return false;
}

// Toggles thru and flips fThruAutoenabled. For example, arming with no external input turns thru
// on (flag true); disarming passes true, turning it off again (flag false).
void ASampleModeController::AutoenableThru(bool toggle)
{
    if (!toggle)
        return;
    AFirmwareServices::Thru();
    fThruAutoenabled = !fThruAutoenabled;
}

void ASampleModeController::StartUpdatingLength(bool on)
{
    // fLengthLock keeps this flag steady while the timer thread reads the frame count under the
    // same lock.
    std::lock_guard<std::mutex> lock(fLengthLock);
    fUpdatingLength = on;
}

void ASampleModeController::PortTimerFired(int)
{
    // The port-timer thread: reads the engine's levels and the take's length and leaves them
    // for the firmware thread, which writes the screen.
    if (!Editing() || !fRecordScreenShown)
        return;
    {
        std::lock_guard<std::mutex> lock(fPendingLock);
        // Order: left RMS, right RMS, left peak, right peak, all written under fPendingLock with
        // fMeterPending as the signal.
        fMeter[0] = Core::GetRmsL();
        fMeter[1] = Core::GetRmsR();
        fMeter[2] = Core::GetPeakValueL();
        fMeter[3] = Core::GetPeakValueR();
        fMeterPending = true;
    }
    if (fRecording)
    {
        std::lock_guard<std::mutex> lengthLock(fLengthLock);
        if (fUpdatingLength)
        {
            // Frames are converted to time text at the current sample rate, and the string is
            // built before fPendingLock is taken.
            const int frames = Core::GetExportFrameCount();
            const std::string length = Utility::SamplesToTime(frames, fSampleRate.load());
            std::lock_guard<std::mutex> lock(fPendingLock);
            fPendingLength = length;
        }
        // The take stops, with a message, when the time available has run out.
        if (Core::GetExportFrameCount() >= kMaxRecordingFrames && !fTimeRanOut.exchange(true))
            AFirmwareServices::Post(AFirmwareEvent(Stop, nullptr, 0, nullptr, kNoModifiers));
    }
    // exchange(true) posts at most one Redraw until fRedrawPosted is reset.
    if (!fRedrawPosted.exchange(true))
        AFirmwareServices::Post(AFirmwareEvent(Redraw, nullptr, 0, nullptr, kNoModifiers));
}
