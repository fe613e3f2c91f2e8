// The finishing job of an export: on the task's thread, moves the run's temporary files to the
// names the user chose, or deletes them when the name prompt was cancelled.

#include "firmware/modes/system/AExportModeController.h"

#include "base/messages/ABroadcaster.h"
#include "base/messages/AEnvelope.h"
#include "firmware/core/framework/AEditableObjectNaming.h"
#include "firmware/storage/AFileList.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <exception>
#include <memory>

namespace
{
    std::string Quoted(const AHardwareFile& file)
    {
        // Used in failure messages to set a file's name off from the text around it.
        return "\"" + file.GetFileName() + "\"";
    }

    // A group may be empty (no group); otherwise it obeys the rules of a name.
    bool ValidGroup(const std::string& group)
    {
        return group.empty() || AEditableObjectNaming::IsValidName(group);
    }
}

AExportModeController::AFinishExport::AFinishExport() : fExportMode(kExportModeMixdown), fExportValid(false)
{
}

// fExportValid stays false until Cancelled or Named sets it from what actually happened on disk.
AExportModeController::AFinishExport::AFinishExport(const AHardwareFile& exportFile,
                                                    const std::vector<HardwareFileTrackAndPad>& files,
                                                    const std::string& name, const std::string& category,
                                                    const AFilesystem& filesystem, ExportMode mode)
    : fFiles(files), fExport(exportFile), fFilesystem(filesystem), fName(name), fCategory(category), fExportMode(mode),
      fExportValid(false)
{
}

void AExportModeController::AFinishExport::Move(const AHardwareFile& from, const AHardwareFile& to)
{
    // The move acts on a local copy, so the caller's file object is left as it was.
    AHardwareFile source = from;
    source.MoveOnDisk(to);
}

void AExportModeController::AFinishExport::Fail(const std::string& text)
{
    // Only the first failure is kept. If a missing file is followed by a name clash, the dialog
    // reports the missing file.
    if (fFailure.empty())
        fFailure = text;
}

void AExportModeController::AFinishExport::operator()(ACancelableTask* task)
{
    // Busy begin and end bracket the whole job; exceptions are caught in between, so the end
    // message is always sent.
    ABroadcaster::BroadcastMessage(kMsgBusyBegin, AEnvelope());
    fFailure.clear();
    try
    {
        // An invalid store is how the name prompt's cancel reaches the job.
        if (fFilesystem == AFilesystem::kInvalidFilesystem)
            Cancelled(task);
        else
            Named(task);
    }
    catch (const std::exception& e)
    {
        Fail(e.what());
    }
    ABroadcaster::BroadcastMessage(kMsgBusyEnd, AEnvelope());
}

void AExportModeController::AFinishExport::Cancelled(ACancelableTask* task)
{
    AHardwareFileManager* files = AHardwareFileManager::Installed();
    // With no file manager there is no sample list, and files are only deleted on disk.
    std::unique_ptr<AFileList::AContext> list(files != nullptr ? files->SampleNameList() : nullptr);
    std::vector<AHardwareFile> doomed;
    if (fExportMode == kExportModeMixdown || fExportMode == kExportModeLive)
        doomed.push_back(fExport);
    else
        for (const HardwareFileTrackAndPad& entry : fFiles)
            doomed.push_back(entry.fFile);
    for (const AHardwareFile& file : doomed)
    {
        // Stops between files when the task is told to exit; files not yet reached stay on disk.
        if (task != nullptr && task->ShouldExit())
            break;
        // Each file has its own try, so one failed delete does not stop the rest.
        try
        {
            file.DeleteOnDisk();
            if (list)
                list->Erase(file);
        }
        catch (const std::exception& e)
        {
            Fail(e.what());
        }
    }
    // After a cancel there is no export for Edit + Sample to open.
    fExport = AHardwareFile();
    fExportValid = false;
}

void AExportModeController::AFinishExport::Named(ACancelableTask* task)
{
    if (!AEditableObjectNaming::IsValidName(fName) || !ValidGroup(fCategory))
    {
        // Nothing leaves the store; the temporary files stay for another try.
        Fail(AEditableObjectNaming::kInvalidNameMessage);
        return;
    }
    AHardwareFileManager* files = AHardwareFileManager::Installed();
    std::unique_ptr<AFileList::AContext> list(files != nullptr ? files->SampleNameList() : nullptr);
    const std::string folder = "samples/";

    // One temporary file to its final name; false when it stays where it is.
    auto moveOne = [&](const AHardwareFile& from, const std::string& name, AHardwareFile& moved) {
        if (!from.Exists())
        {
            Fail("Nothing was exported to " + Quoted(from) + ".");
            return false;
        }
        // E.g. the name "Beat" becomes "samples/Beat.wav" on the chosen store.
        AHardwareFile final(folder + name + ".wav", fFilesystem);
        final.SetCategory(fCategory.empty() ? AHardwareFile::NoCategoryName() : fCategory);
        // If the chosen name is the temporary path itself, nothing moves and the file is only
        // added to the list.
        if (final != from)
        {
            if (final.Exists())
            {
                Fail(Quoted(final) + " exists already; the export stays as " + Quoted(from) + ".");
                moved = from;
                return false;
            }
            try
            {
                Move(from, final);
            }
            catch (const std::exception& e)
            {
                Fail(std::string(e.what()) + " The export stays as " + Quoted(from) + ".");
                moved = from;
                return false;
            }
            if (list)
                list->Erase(from);
        }
        if (list)
            list->AddFile(final);
        moved = final;
        return true;
    };

    if (fExportMode == kExportModeMixdown || fExportMode == kExportModeLive)
    {
        AHardwareFile moved;
        const bool done = moveOne(fExport, fName, moved);
        // A file that stayed under its temporary name still counts as a valid export, so Edit +
        // Sample can open it.
        if (!moved.GetRelativePath().empty())
            fExport = moved;
        fExportValid = done || !moved.GetRelativePath().empty();
        return;
    }
    bool any = false;
    for (const HardwareFileTrackAndPad& entry : fFiles)
    {
        if (task != nullptr && task->ShouldExit())
            break;
        // E.g. "Beat", track 3, pad 36 gives "BeatTrack3Pad36". The track is counted from 1 and
        // the pad is the raw note.
        std::string name = fName + "Track" + std::to_string(entry.fTrack);
        if (fExportMode == kExportModePads && entry.fPad != -1)
            name += "Pad" + std::to_string(entry.fPad);
        AHardwareFile moved;
        moveOne(entry.fFile, name, moved);
        if (!moved.GetRelativePath().empty())
        {
            // Edit + Sample opens the last file of the run.
            fExport = moved;
            any = true;
        }
    }
    // A run that wrote no files counts as valid, and fExport is left unchanged.
    fExportValid = any || fFiles.empty();
}
