// Sample mode's autochop: the sample is saved, chopped at its beats in the autochop dialog, and
// the chops become the notes of a new kit.
#include "firmware/modes/sample/ASampleModeController.h"

#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/samples/Sample.h"
#include "base/errors/AAllocationException.h"
#include "base/errors/AImplementationException.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/model/sample/AAutochopDialog.h"
#include "firmware/modes/model/sample/AutochopData.h"
#include "firmware/storage/ACategorizedSaveScreen.h"
#include "firmware/storage/AEditableObjectNaming.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <exception>
#include <memory>

namespace
{
    // Shared by both save callbacks when the chosen file name collides with an existing item.
    const char* const kNameTaken = "Choose another name. An item with this name already exists.";

    // A one-button notice with no callback, so nothing runs after the user dismisses it.
    void ShowNotice(const std::string& message)
    {
        AConfirmationScreen::Confirm(message, "", "OK", nullptr, nullptr, nullptr);
    }
}

void ASampleModeController::HandleAutochop()
{
    // Returns before anything is allocated when there is no engine sample to chop.
    if (Sample() == nullptr || !Sample()->Sample())
        return;
    AutochopData* data = new AutochopData(Sample()->Sample());
    // Set before the branch, so the save-first path and the direct path carry the same value.
    data->fSourceNote = -1;
    // A dirty sample must be saved first. The data rides along as the confirmation's context
    // pointer, and DoSaveBeforeAutochop takes ownership of it from then on.
    if (Sample()->IsDirty())
    {
        AConfirmationScreen::Confirm("You must save your sample before you can create a kit with autochop.", "", "OK",
                                     DoSaveBeforeAutochop, this, data);
        return;
    }
    FinishAutochop(data);
}

void ASampleModeController::DoSaveBeforeAutochop(bool yes, void* controller, void* data)
{
    // Ownership is taken before any check, so every early return below, including a "No" answer,
    // frees the data.
    std::unique_ptr<AutochopData> owned(static_cast<AutochopData*>(data));
    ASampleModeController* self = static_cast<ASampleModeController*>(controller);
    if (!yes || self == nullptr || !owned || self->Sample() == nullptr)
        return;
    ACategorizedSaveScreen* screen = new ACategorizedSaveScreen();
    screen->SetCategoryIdentifier(-2);
    screen->SetNameIdentifier(-1);
    // release() hands the data on to DoFinishSaveThenAutochop as its context pointer.
    ACategorizedSaveScreen::GetNewFileName(screen, self->Sample()->File(), DoFinishSaveThenAutochop, self,
                                           owned.release(), "Name your sample");
}

void ASampleModeController::DoFinishSaveThenAutochop(const std::string& name, const std::string& category,
                                                     const AFilesystem& store, void* controller, void* data)
{
    std::unique_ptr<AutochopData> owned(static_cast<AutochopData*>(data));
    ASampleModeController* self = static_cast<ASampleModeController*>(controller);
    // An invalid filesystem ends the flow, and the unique_ptr frees the data.
    if (store == AFilesystem::kInvalidFilesystem || self == nullptr || !owned || self->Sample() == nullptr)
        return;
    ASample* sample = self->Sample();
    if (!AEditableObjectNaming::IsAcceptable(name, category))
    {
        ShowNotice("Please enter a valid name.");
        return;
    }
    // The old identity is kept so that the rename can be undone if the name turns out to be taken.
    const ASampleFile old = sample->File();
    // The new file keeps the sample's relative directory and swaps only the name, on the store the
    // user chose.
    AHardwareFile file(sample->File().GetRelativeDirectory() + AHardwareFile::kPathDelimiter + name, store);
    file.SetCategory(category);
    sample->SetName(file);
    // The name must be free (the sample's own file aside), and the save must work.
    const ASampleFile target = sample->File();
    AHardwareFileManager* files = AHardwareFileManager::Installed();
    // Keeping the unchanged name passes, because the sample's own file would otherwise count as a
    // clash. Without a file manager, the check is skipped.
    if (target != old && files != nullptr && !files->NameIsUnique(target))
    {
        sample->SetName(old);
        ShowNotice(kNameTaken);
        return;
    }
    // A Save that throws is treated like one that returns false, so both end in the same notice.
    bool saved = false;
    try
    {
        saved = sample->Save(1.0f);
    }
    catch (const std::exception&)
    {
        saved = false;
    }
    if (!saved)
    {
        ShowNotice("Sample could not be saved.");
        return;
    }
    // The data is pointed at the sample's current engine sample after saving and before the dialog
    // opens.
    self->FileAdded(sample->File());
    owned->SetSample(sample->Sample());
    self->FinishAutochop(owned.release());
}

bool ASampleModeController::FinishAutochop(AutochopData* data)
{
    // True means the dialog took the data and passes it to AutochopComplete. False means it never
    // did, so it is deleted here and the caller gets false.
    if (AAutochopDialog::Autochop(AutochopComplete, this, data))
        return true;
    delete data;
    return false;
}

void ASampleModeController::AutochopComplete(bool ok, AModeController* controller, AutochopData* data)
{
    std::unique_ptr<AutochopData> owned(data);
    // dynamic_cast is needed because the dialog hands back a base AModeController.
    ASampleModeController* self = dynamic_cast<ASampleModeController*>(controller);
    if (!ok || self == nullptr || !owned || !owned->Sample())
        return;
    const ASampleFile sampleFile = owned->Sample()->GetFile();
    // For a sample named "Loop", this proposes kDrumkitDirectory + "Loop_Autochop." + the kit
    // extension, on the sample's own filesystem.
    const std::string proposed = std::string(FileLocations::kDrumkitDirectory) + sampleFile.GetNameWithoutCategory() +
                                 "_Autochop." + ADrumkit::FileExtension();
    ACategorizedSaveScreen::GetNewFileName(nullptr, AHardwareFile(proposed, sampleFile.GetFilesystem()),
                                           AutochopSaveComplete, self, owned.release(), "Name your sample");
}

void ASampleModeController::AutochopSaveComplete(const std::string& name, const std::string& category,
                                                 const AFilesystem& store, void* controller, void* data)
{
    // A null data pointer throws before it is wrapped. A null controller throws after wrapping, so
    // the data is still freed.
    if (data == nullptr)
        throw AImplementationException("AutochopSaveComplete callback needs autochop data.");
    std::unique_ptr<AutochopData> owned(static_cast<AutochopData*>(data));
    if (controller == nullptr)
        throw AImplementationException("AutochopSaveComplete callback needs a mode controller passed as object "
                                       "parameter.");
    if (store == AFilesystem::kInvalidFilesystem)
        return;
    if (!AEditableObjectNaming::IsAcceptable(name, category))
    {
        ShowNotice("Please enter a valid name.");
        return;
    }
    AHardwareFileManager* files = AHardwareFileManager::Installed();
    if (files == nullptr || owned->fBeats.empty() || !owned->Sample())
        return;

    AHardwareFile kitFile(std::string(FileLocations::kDrumkitDirectory) + name, store);
    kitFile.SetCategory(category);
    // A name that already ends in the kit extension keeps a single copy of it.
    if (kitFile.GetFileExtension() != ADrumkit::FileExtension())
        kitFile.AppendFileExtension(ADrumkit::FileExtension());
    if (!files->NameIsUnique(kitFile))
    {
        ShowNotice(kNameTaken);
        return;
    }

    ADrumkit* kit = ADrumkit::load(files->GetNewKit(), BroadcastMessageId(0), nullptr, nullptr, nullptr);
    if (kit == nullptr)
        throw AAllocationException("Failed to allocate new drumkit for autochop result.");

    // The pads of the dialog play N + 1 chops: the first from the trim start to the first beat.
    // The kit plays the same: its first chop point is the trim start.
    AutochopData chops(*owned);
    // Worked example: beats {1000, 5000} become {0, 1000, 5000}, giving lastNote 2 and three
    // chops. Beats {0, 4000} first become {0, 0, 4000}, then the duplicate zero is dropped, giving
    // {0, 4000} and lastNote 1.
    chops.fBeats.insert(chops.fBeats.begin(), 0u);
    if (chops.fBeats.size() > 1 && chops.fBeats[1] == 0u)
        chops.fBeats.erase(chops.fBeats.begin());
    const int lastNote = static_cast<int>(chops.fBeats.size()) - 1;

    // Note 0's instrument gets one layer holding the whole sample, and DoAutochop is then given
    // notes 0 through lastNote.
    const boost::shared_ptr<D2Urod::Instrument> instrument = kit->InstrumentForNote(0, true);
    boost::shared_ptr<D2Urod::InstrumentLayer> layer(new D2Urod::InstrumentLayer(chops.Sample()));
    layer->file() = chops.Sample()->GetFile();
    instrument->set_layer(layer, 0);
    kit->DoAutochop(0, 0, &chops, 0, 0, lastNote);
    kit->setWritable(true);
    kit->setName(kitFile);
    std::string error;
    const bool saved = kit->SaveKit(&error);
    // The written name is read before ReleaseRef, since the kit pointer is not used after that
    // call.
    const AHardwareFile written = kit->getName();
    kit->ReleaseRef();
    if (!saved)
    {
        ShowNotice("The kit could not be saved." + (error.empty() ? std::string() : "\n\n" + error));
        return;
    }
    // The kit list learns of the new file only after a successful save.
    std::unique_ptr<AFileList::AContext> kits(files->GetKitList());
    if (kits)
        kits->AddFile(written);
}
