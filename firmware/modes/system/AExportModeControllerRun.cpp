// Export mode's run: one export per file (the whole object, a track or a pad), the progress
// display, the name prompt and the finishing task's start and end.

#include "firmware/modes/system/AExportModeController.h"

#include "base/errors/AFileException.h"
#include "base/messages/ABroadcaster.h"
#include "engine/core/facade/CoreExport.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/lcd/screens/AWaitScreen.h"
#include "firmware/midi/ATransportMedia.h"
#include "firmware/core/framework/AExportableModeController.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/core/framework/AExportTarget.h"
#include "firmware/storage/ACategorizedSaveScreen.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <algorithm>
#include <iostream>

namespace
{
    bool Tracks(AExportModeController::ExportMode mode)
    {
        // True for the modes that write one file per track or per pad.
        return mode == AExportModeController::kExportModeTracks || mode == AExportModeController::kExportModePads;
    }
}

void AExportModeController::UpdateNumberOfExports()
{
    const ExportMode mode = GetExportMode();
    int count = 0;
    // E.g. in Pads mode, track 1 with events plus a drum kit with 3 notes with events gives 1 + 3
    // = 4; Tracks mode gives 2. Without an exportable controller the per-file modes count 0.
    if (!Tracks(mode))
    {
        count = 1;
    }
    else if (fExportable != nullptr)
    {
        for (int track = 0; track < kNumTracks; ++track)
        {
            if (!fExportable->TrackHasEvents(track))
                continue;
            if (mode == kExportModePads && fExportable->TrackIsDrumKit(track))
            {
                for (int note = 0; note < kNumPads; ++note)
                    count += fExportable->NoteHasEvents(track, note) ? 1 : 0;
            }
            else
            {
                ++count;
            }
        }
    }
    fNumberOfExports = count;
}

bool AExportModeController::HandlePlay()
{
    // Unarmed, only the terminate-on-loop flag is cleared. Play's own result is not passed on.
    if (!fRecordArmed)
    {
        TerminateExportOnLoop(false);
        return false;
    }
    Play();
    return true;
}

bool AExportModeController::Play()
{
    AHardwareFileManager* files = AHardwareFileManager::Installed();
    if (files == nullptr || fTarget == nullptr || fTarget->Media() == nullptr)
        return false;
    const ExportMode mode = GetExportMode();
    const std::string base = ObjectFile().GetFileBaseName();

    if (!Tracks(mode))
    {
        fExportFile = files->GetExportLocation(base);
    }
    else
    {
        // Skips tracks with no events. With no exportable controller every track is skipped and
        // the run goes on to its end.
        while (fTrackIndex < kNumTracks && !(fExportable != nullptr && fExportable->TrackHasEvents(fTrackIndex)))
            ++fTrackIndex;
        // Past the last track, HandleNextExport advances once more and ends the run.
        if (fTrackIndex >= kNumTracks)
        {
            HandleNextExport();
            return true;
        }
        // Unsolos every track first, so only the current track sounds.
        for (int track = 0; track < kNumTracks; ++track)
            fTarget->SoloTrack(track, false);
        fTarget->SoloTrack(fTrackIndex, true);
        std::string text = base + "Track" + std::to_string(fTrackIndex + 1);
        int pad = -1;
        const bool kit = fExportable->TrackIsDrumKit(fTrackIndex);
        if (mode == kExportModePads && kit)
        {
            // Skips pads with no events. Past the last pad, HandleNextExport sees fPadIndex >=
            // kNumPads and moves to the next track.
            while (fPadIndex < kNumPads && !fExportable->NoteHasEvents(fTrackIndex, fPadIndex))
                ++fPadIndex;
            if (fPadIndex >= kNumPads)
            {
                HandleNextExport();
                return true;
            }
            fTarget->UnsoloAllNotes();
            fTarget->SoloNote(fTrackIndex, fPadIndex, true);
            text += "Pad" + std::to_string(fPadIndex);
            pad = fPadIndex;
        }
        fExportFile = files->GetExportLocation(text);
        // The entry is recorded before the engine is prepared; if preparing fails, the run's files
        // are deleted and the list cleared.
        fExports.emplace_back(fExportFile, fTrackIndex + 1, pad);
        // In Pads mode, HandleNextExport advances a track only past its last pad or after a pad
        // entry. A non-kit track (pad -1) therefore moves its own cursor here: e.g. track index 4
        // becomes 5, and the next step plays track 5.
        if (mode == kExportModePads && !kit)
        {
            ++fTrackIndex;
            fPadIndex = 0;
        }
    }

    // Stays false until the finishing task reports what it named.
    fLastExportValid = false;
    const bool live = mode == kExportModeLive;
    // Offline runs start from the beginning; a live run records from wherever the transport is.
    if (!live && fExportable != nullptr)
        fExportable->HandleSeekToBeginning();
    const ASystemSettings* settings = ASystemSettings::Installed();
    const int depth = settings != nullptr ? settings->ExportBitDepth() : 16;
    const float length = fTarget->LengthInFrames();
    ATransportMedia* media = fTarget->Media();
    // Taken for PercentComplete; a zero or negative length later gives zero frames.
    fRunTicks = media != nullptr ? media->LengthInTicks(false) : 0;
    const unsigned long frames = length > 0.0f ? static_cast<unsigned long>(length) : 0UL;
    if (!Core::PrepareExport(fExportFile.GetAbsolutePath(), frames, live, 0, depth))
    {
        // The engine has shown why; the run ends here and leaves nothing behind.
        RevertSoloMuteState();
        DeleteTemporaryFiles();
        fExports.clear();
        fExporting = false;
        DisplayProgressStatus();
        return false;
    }
    fTarget->HandlePlay();
    // Only offline runs stop at the loop point; a live run ends on Stop.
    fTarget->SetTerminateExportOnLoop(!live);
    Core::BeginExport();
    fExporting = true;
    DisplayProgressStatus();
    return true;
}

void AExportModeController::HandleNextExport()
{
    const ExportMode mode = GetExportMode();
    // Tracks mode always moves to the next track. Pads mode does so once the pads are used up, and
    // otherwise moves to the next pad after a pad entry.
    if (mode == kExportModeTracks || fPadIndex >= kNumPads)
    {
        ++fTrackIndex;
        fPadIndex = 0;
    }
    else if (mode == kExportModePads && !fExports.empty() && fExports.back().fPad >= 0)
    {
        ++fPadIndex;
    }
    if (fTrackIndex < kNumTracks)
    {
        // More tracks remain, so the next export starts through the armed check.
        HandlePlay();
        return;
    }
    RunComplete();
}

void AExportModeController::RunComplete()
{
    fExporting = false;
    DisplayProgressStatus();
    HandleSaveExport(RunProposal());
}

AHardwareFile AExportModeController::RunProposal() const
{
    // Prefers the exportable controller's object file; otherwise uses the mode's own.
    const std::string base = fExportable != nullptr ? fExportable->GetObjectFile().GetFileBaseName()
                                                    : ObjectFile().GetFileBaseName();
    AHardwareFileManager* files = AHardwareFileManager::Installed();
    if (files == nullptr)
        return AHardwareFile();
    AHardwareFile proposal = files->GetExportLocation(base);
    try
    {
        proposal.SetCategory(base);
    }
    catch (const AFileException&)
    {
        // The proposal does not exist on disk; only its group is set.
    }
    return proposal;
}

float AExportModeController::PercentComplete() const
{
    float fraction = 0.0f;
    const long length = fRunTicks.load();
    // The share of the current export played so far; zero before a length is known.
    if (fTarget != nullptr && length > 0)
        fraction = static_cast<float>(fTarget->PlayedTicks()) / static_cast<float>(length);
    if (Tracks(GetExportMode()))
    {
        const int count = fNumberOfExports.load();
        // A run with nothing to write shows no progress.
        if (count <= 0)
            return 0.0f;
        // Completed files plus the current share, over the total. E.g. 4 files, the second half
        // played: (2 + 0.5 - 1) / 4 = 0.375.
        fraction = (static_cast<float>(fExports.size()) + fraction - 1.0f) / static_cast<float>(count);
    }
    return std::min(fraction, 1.0f);
}

void AExportModeController::DisplayProgressStatus()
{
    // One for the whole program: the bar never moves back during a run.
    static std::atomic<float> lastPercent{0.0f};
    // Cleared first, so a beat or seek arriving while this runs asks again.
    fProgressPending = false;
    float percent = PercentComplete();
    // Held only while per-file entries exist; a Mixdown or Live run, or a new run, may start the
    // bar from lower.
    if (lastPercent.load() > percent && !fExports.empty())
        percent = lastPercent.load();
    lastPercent = percent;
    fScreen.SetProgressBar(percent);

    std::string text;
    // Only while a run is under way: a finished run, or the parent playing, is no export.
    if (fExporting.load() && percent < 1.0f)
    {
        text = "Exporting";
        if (Tracks(GetExportMode()) && !fExports.empty())
        {
            // E.g. "Exporting Track 3, Pad 36".
            text += " Track " + std::to_string(fExports.back().fTrack);
            if (GetExportMode() == kExportModePads && fExports.back().fPad >= 0)
                text += ", Pad " + std::to_string(fExports.back().fPad);
        }
    }
    fScreen.SetProgressText(text);
}

void AExportModeController::HandleSaveExport(const AHardwareFile& proposal)
{
    // A non-null fSaveScreen marks the prompt as up until its callback returns.
    fSaveScreen = new ACategorizedSaveScreen();
    ACategorizedSaveScreen::GetNewFileName(fSaveScreen, proposal, &AExportModeController::SaveExportCallback, this,
                                           nullptr, "Name your exported file");
}

void AExportModeController::SaveExportCallback(const std::string& name, const std::string& group,
                                               const AFilesystem& store, void* controller, void*)
{
    // Static trampoline: the prompt gives back the controller as an untyped pointer.
    if (controller != nullptr)
        static_cast<AExportModeController*>(controller)->DoSaveExportCallback(name, group, store);
}

void AExportModeController::DoSaveExportCallback(const std::string& name, const std::string& group,
                                                 const AFilesystem& store)
{
    // The prompt has ended. Listening for the finish starts before the task does, so its report
    // cannot be missed.
    fSaveScreen = nullptr;
    ABroadcaster::AddListenerForMessage(kMsgExportFinished, this);
    // The job takes its own copies of the run's files, name, group and store.
    AFinishExport job(fExportFile, fExports, name, group, store, GetExportMode());
    fFinishReported = false;
    fFinishing = true;
    fFinishTask.Start(job);
    ShowFinishingWait();
}

void AExportModeController::ShowFinishingWait()
{
    // The screen ends on ExportComplete and deletes itself, so the callback only clears the
    // pointer.
    fWaitScreen = new AWaitScreen("Finishing export.", &AExportModeController::FinishingWaitEnded, this, nullptr,
                                  ExportComplete);
    fWaitScreen->DeleteOnEnd(true);
    fWaitScreen->Show();
    AFirmwareServices::Refresh();
}

void AExportModeController::FinishingWaitEnded(bool, void* controller, void*)
{
    auto* self = static_cast<AExportModeController*>(controller);
    if (self == nullptr)
        return;
    self->fWaitScreen = nullptr;
    if (self->fFinishReported.load())
        self->CompleteExport();
    else if (self->fFinishing)
        self->ShowFinishingWait(); // left with the exit key before the files were moved
}

void AExportModeController::CompleteExport()
{
    // Runs at most once per report: the exchange clears the flag, so a second arrival of the same
    // end returns here.
    if (!fFinishReported.exchange(false))
        return;
    fFinishing = false;
    // The task has reported its end, so its results can be read here.
    const AFinishExport* job = fFinishTask.Operation();
    fLastExportValid = job->ExportValid();
    fExportFile = job->CurrentExport();
    const std::string failure = job->FailureText();

    fExports.clear();
    if (fExportable != nullptr)
        fExportable->HandleSeekToBeginning();
    fExporting = false;
    DisplayProgressStatus();
    ABroadcaster::RemoveListenerForMessage(kMsgExportFinished, this);
    if (!failure.empty())
        AConfirmationScreen::Confirm(failure, std::string(), "OK", nullptr, nullptr, nullptr);
    // A mode asked to close during finishing closes only now.
    if (fDeactivateWhenFinished)
        FinishDeactivate(); // the end of this controller
}

void AExportModeController::DeleteTemporaryFiles()
{
    std::vector<AHardwareFile> files;
    for (const HardwareFileTrackAndPad& entry : fExports)
        files.push_back(entry.fFile);
    // The file of a Mixdown or Live run, never a finished export of an earlier run.
    const bool temporary = fExportFile.GetFileName().rfind("EXPORT.", 0) == 0;
    // In per-file modes fExportFile is already the last entry of fExports, so it is not added
    // twice.
    if (!Tracks(GetExportMode()) && temporary)
        files.push_back(fExportFile);
    for (const AHardwareFile& file : files)
    {
        try
        {
            // Failures are logged and the other files are still deleted; only file errors are
            // caught.
            file.DeleteOnDisk();
        }
        catch (const AFileException& e)
        {
            std::cerr << "Export: " << e.what() << std::endl;
        }
    }
}

void AExportModeController::ReleaseDialogs()
{
    if (fSaveScreen != nullptr)
    {
        // The prompt goes without calling back; what the run wrote goes with it.
        ACategorizedSaveScreen* screen = fSaveScreen;
        fSaveScreen = nullptr;
        screen->SetCallback(nullptr, nullptr, nullptr);
        screen->End(ACategorizedSaveScreen::kCancelIndex);
        DeleteTemporaryFiles();
    }
    if (fWaitScreen != nullptr)
    {
        AWaitScreen* screen = fWaitScreen;
        fWaitScreen = nullptr;
        // With its callback info cleared, the wait screen's end no longer reaches this controller;
        // the finishing task itself keeps running.
        screen->ClearCallbackInfo();
        screen->End();
    }
}
