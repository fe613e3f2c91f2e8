/*
 * Wraps one engine sample loaded from a file, plus an optional recording take to which most reads,
 * settings and edits are forwarded while it exists. Edits run as sample operations that save
 * straight to disk. Each edit first moves a factory file into the user store and copies the
 * current file into the undo slot; Undo and Restore then swap file contents with the undo or
 * backup slot. Renaming and categorising only compute new paths, except SetCategoryAndCopy, which
 * moves the file on disk. Save writes the take or the sample, drops the take and reloads from
 * disk.
 */
#include "firmware/modes/sample/ASample.h"

#include "engine/core/facade/Core.h"
#include "engine/samples/AAmplifyOperation.h"
#include "engine/samples/AAutoTrimOperation.h"
#include "engine/samples/ANormalizeOperation.h"
#include "engine/samples/AReverseOperation.h"
#include "engine/samples/ATimeStretchOperation.h"
#include "engine/samples/ATrimOperation.h"
#include "engine/samples/Sample.h"
#include "base/errors/AFileException.h"
#include "base/util/Utility.h"
#include "firmware/modes/sample/properties/SampleProperties.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "platform/FileTransfer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <exception>
#include <memory>

namespace
{
    // The longest take: 1 GiB of 32-bit stereo frames.
    constexpr long long kMaxFrames = 134217728;

    // May be null; every caller here checks before use.
    ASystemSettings* Settings()
    {
        return ASystemSettings::Installed();
    }

    // May be null; every caller here checks before use.
    AHardwareFileManager* Files()
    {
        return AHardwareFileManager::Installed();
    }

    // Replaces the target's content with the source's: a copy written beside the target, then
    // renamed over it, so the target is either old or new, never half written.
    void ReplaceContent(const AHardwareFile& source, const AHardwareFile& target)
    {
        // Refused before anything is written, so a factory file is never touched.
        if (AHardwareFileManager::IsFactoryFilesystem(target.GetFilesystem()))
            throw AFileException("the factory store cannot be written (" + target.GetRelativePath() + ")");
        const std::string to = target.GetAbsolutePath();
        const std::string temporary = to + ".replacing";
        // A temporary left by an earlier failed run is removed first; the no-replace copy would
        // otherwise fail on it.
        std::remove(temporary.c_str());
        std::string error;
        if (!Platform::CopyFileNoReplace(source.GetAbsolutePathWithoutCreating(), temporary, error))
            throw AFileException(error);
        // If the rename fails, the temporary is removed and the target keeps its old content.
        if (std::rename(temporary.c_str(), to.c_str()) != 0)
        {
            std::remove(temporary.c_str());
            throw AFileException("Could not replace " + to);
        }
    }

    bool SameIgnoringCase(const std::string& a, const std::string& b)
    {
        // Lengths are compared first, so a mere prefix such as "Sam" against "samples" does not
        // match.
        return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
    }

    // The file is filed in a category of its own: a category folder below the samples folder,
    // or a category prefix in its name.
    bool FiledInCategory(const AHardwareFile& file)
    {
        if (file.HasCategoryInName())
            return true;
        const std::string directory = file.GetRelativeDirectory();
        const std::string::size_type slash = directory.rfind('/');
        const std::string last = slash == std::string::npos ? directory : directory.substr(slash + 1);
        // Only the last folder counts: "samples/Kicks" gives "Kicks" and true, while "samples" or
        // an empty directory gives false.
        return !last.empty() && !SameIgnoringCase(last, "samples");
    }

    // The same file filed under another category ("<none>" or empty: none): identity only,
    // nothing happens on disk.
    ASampleFile InCategory(const ASampleFile& file, const std::string& requested)
    {
        const std::string none = AHardwareFile::NoCategoryName();
        const std::string category = SameIgnoringCase(requested, none) ? std::string() : requested;
        std::string current = file.GetCategory();
        if (SameIgnoringCase(current, none))
            current.clear();
        // An unchanged category, compared without regard to case, returns the same file.
        if (SameIgnoringCase(category, current))
            return file;
        const std::string directory = file.GetRelativeDirectory();
        const std::string::size_type slash = directory.rfind('/');
        std::string newDirectory = directory;
        // A directory with no slash gets the category as a subfolder, and otherwise its last
        // folder is replaced. With no category the directory stays and only the category is
        // dropped from the name.
        if (!category.empty())
            newDirectory = slash == std::string::npos ? directory + "/" + category
                                                      : directory.substr(0, slash + 1) + category;
        std::string path = newDirectory + "/" + file.GetNameWithoutCategory();
        if (!file.GetFileExtension().empty())
            path += "." + file.GetFileExtension();
        return ASampleFile(AHardwareFile(path, file.GetFilesystem()));
    }
}

// ---------------------------------------------------------------------------------------------
// Construction

ASample::ASample(const AHardwareFile& file)
    : fFile(file), fFreakSend(static_cast<int>(Settings() ? Settings()->InputFreakSend() : 0)),
      fDelaySend(static_cast<int>(Settings() ? Settings()->InputDelaySend() : 0)),
      fVerbSend(static_cast<int>(Settings() ? Settings()->InputVerbSend() : 0))
{
    // A missing file, or one that is no sample, leaves the sample without audio.
    if (!fFile.Exists())
        return;
    try
    {
        // Load failures are caught, so construction never throws for an unreadable file.
        fSample.reset(D2Urod::Sample::load(fFile));
    }
    catch (const std::exception&)
    {
        fSample.reset();
    }
}

// Audio is loaded again from the other's file instead of sharing the other's engine sample.
ASample::ASample(const ASample& other) : ASample(AHardwareFile(other.File()))
{
}

ASample::~ASample() = default;

// ---------------------------------------------------------------------------------------------
// Reading

boost::shared_ptr<D2Urod::Sample> ASample::Sample() const
{
    // A recording take, while present, replaces the loaded sample for every read that goes through
    // here.
    return fRecordingSample ? fRecordingSample->Sample() : fSample;
}

ASampleFile ASample::File() const
{
    // The loaded sample's own file wins over fFile, since saves and edits can move it.
    return fSample ? fSample->GetFile() : fFile;
}

std::string ASample::Name() const
{
    return File().GetNameWithoutCategory();
}

std::string ASample::Category() const
{
    return File().GetCategory();
}

int ASample::SampleRate() const
{
    const boost::shared_ptr<D2Urod::Sample> sample = Sample();
    return sample ? static_cast<int>(sample->get_sample_rate()) : 0;
}

int ASample::TotalFrames() const
{
    if (fRecordingSample)
        return fRecordingSample->TotalFrames();
    return fSample ? static_cast<int>(fSample->get_total_frames()) : 0;
}

int ASample::TrimStart() const
{
    if (fRecordingSample)
        return fRecordingSample->TrimStart();
    return fSample ? static_cast<int>(fSample->get_start_frame()) : 0;
}

int ASample::TrimEnd() const
{
    if (fRecordingSample)
        return fRecordingSample->TrimEnd();
    return fSample ? static_cast<int>(fSample->get_end_frame()) : 0;
}

int ASample::LoopStartPoint() const
{
    const boost::shared_ptr<D2Urod::Sample> sample = Sample();
    return sample ? static_cast<int>(sample->LoopStartFrame()) : 0;
}

int ASample::LoopEndPoint() const
{
    const boost::shared_ptr<D2Urod::Sample> sample = Sample();
    return sample ? static_cast<int>(sample->LoopEndFrame()) : 0;
}

bool ASample::Looped() const
{
    const boost::shared_ptr<D2Urod::Sample> sample = Sample();
    return sample && sample->get_total_frames() > 0 && sample->Looped();
}

unsigned long ASample::SizeInBytes() const
{
    const boost::shared_ptr<D2Urod::Sample> sample = Sample();
    return sample ? sample->get_size() : 0;
}

int ASample::AutoTrimLevel() const
{
    return fRecordingSample ? fRecordingSample->AutoTrimLevel() : fAutoTrimLevel;
}

bool ASample::IsDirty() const
{
    // Plug-in mode never reports unsaved changes.
    if (Settings() != nullptr && Settings()->IsPlugInMode())
        return false;
    return fDirty;
}

bool ASample::Writable() const
{
    // The placeholder name is never writable, whatever the file allows.
    if (Name() == "NewSample")
        return false;
    if (AHardwareFileManager::IsFactoryFilesystem(File().GetFilesystem()))
        return false;
    return File().IsWritable();
}

std::string ASample::LengthAsString() const
{
    if (fRecordingSample)
        return fRecordingSample->LengthAsString();
    // A sample without audio or with zero frames reads "invalid" instead of a time.
    if (!fSample || fSample->get_total_frames() == 0)
        return "invalid";
    return Utility::SamplesToTime(TotalFrames(), SampleRate());
}

std::string ASample::TrimStartAsString() const
{
    return Utility::SamplesToTime(TrimStart(), SampleRate());
}

std::string ASample::TrimEndAsString() const
{
    return Utility::SamplesToTime(TrimEnd(), SampleRate());
}

int ASample::InputGain() const
{
    const float gain = Core::InputGain();
    if (gain <= 0.0f)
        return -60;
    // Linear gain to rounded decibels: 0.5 gives 20·log10(0.5) ≈ -6.02, so -6; no gain at all
    // gives the floor of -60.
    return static_cast<int>(std::lround(20.0 * std::log10(static_cast<double>(gain))));
}

int ASample::SamplingBitDepth() const
{
    // 1 means 16-bit; 24-bit, or no settings, gives 0.
    return Settings() != nullptr && Settings()->SamplingBitDepth() == 16 ? 1 : 0;
}

int ASample::RecordConfiguration() const
{
    return Settings() != nullptr ? static_cast<int>(Settings()->RecordConfiguration()) : 0;
}

// ---------------------------------------------------------------------------------------------
// Setting

void ASample::SetTrimStart(int frame)
{
    if (fRecordingSample)
        return fRecordingSample->SetTrimStart(frame);
    // Negative frames are ignored.
    if (fSample && frame >= 0)
        fSample->set_start_frame(static_cast<unsigned>(frame));
}

void ASample::SetTrimEnd(int frame)
{
    if (fRecordingSample)
        return fRecordingSample->SetTrimEnd(frame);
    if (fSample && frame >= 0)
        fSample->set_end_frame(static_cast<unsigned>(frame));
}

void ASample::SetAutoTrimLevel(int level)
{
    if (fRecordingSample)
        return fRecordingSample->SetAutoTrimLevel(level);
    fAutoTrimLevel = level;
    // -100 is stored and resets the trim to the whole sample instead of running the auto-trim
    // search.
    if (level == -100)
    {
        SetTrimStart(0);
        SetTrimEnd(MaxTrim());
        return;
    }
    if (!fSample)
        return;
    SetTrimStart(static_cast<int>(fSample->GetAutoTrimStart(static_cast<float>(level))));
    SetTrimEnd(static_cast<int>(fSample->GetAutoTrimEnd(static_cast<float>(level))));
}

void ASample::SetInputGain(int decibels)
{
    // Inverse of InputGain: -6 gives 10^(-0.3) ≈ 0.501, and -60 or less gives silence.
    const float gain = decibels <= -60 ? 0.0f : static_cast<float>(std::pow(10.0, decibels / 20.0));
    Core::SetInputGain(gain);
}

void ASample::SetSamplingBitDepth(int value)
{
    if (Settings() != nullptr)
        Settings()->SetSamplingBitDepth(value == 1 ? 16 : 24);
}

void ASample::SetSamplingBitDepth(bool sixteen)
{
    SetSamplingBitDepth(sixteen ? 1 : 0);
}

void ASample::SetRecordConfiguration(int configuration)
{
    if (Settings() != nullptr)
        Settings()->SetRecordConfiguration(static_cast<unsigned long>(configuration));
}

void ASample::SetSample(D2Urod::Sample* sample)
{
    // Takes ownership of the pointer; the previous sample is released.
    fSample.reset(sample);
}

void ASample::SetFile(const ASampleFile& file)
{
    fFile = file;
    // Keeps the file and the loaded sample's file the same, since File prefers the latter.
    if (fSample)
        fSample->SetFile(file);
}

// ---------------------------------------------------------------------------------------------
// Edits

void ASample::LeaveFactoryStore()
{
    const ASampleFile file = File();
    // Only factory files are copied; a user file stays where it is.
    if (!AHardwareFileManager::IsFactoryFilesystem(file.GetFilesystem()) || Files() == nullptr)
        return;
    const AHardwareFile user(file.GetRelativePath(), Files()->GetUserFilesystem());
    // Same relative path in the user store, renamed if taken, then made writable and adopted.
    const ASampleFile copy(Files()->CreateUniqueName(user, ""));
    file.CopyOnDisk(copy);
    copy.SetWritable();
    SetFile(copy);
}

void ASample::RunEdit(D2Urod::ASampleOperation* operation)
{
    // Owns the operation from here, so it is freed on every path, including the throws.
    std::unique_ptr<D2Urod::ASampleOperation> owned(operation);
    if (fRecordingSample)
        return fRecordingSample->RunEdit(owned.release());
    if (!fSample || fSample->get_total_frames() == 0)
        throw AFileException("The sample holds no audio.");
    // The factory file is left before the undo copy is taken, so the undo slot and the edit both
    // use the user copy.
    LeaveFactoryStore();
    PrepareForUndo();
    if (!fSample->Save(owned.get()))
    {
        // A cancelled operation returns quietly and leaves the dirty flag as it was.
        if (owned->Cancelled())
            return;
        throw AFileException("Could not write " + File().GetAbsolutePathWithoutCreating());
    }
    // Picks up the file the save wrote to.
    fFile = fSample->GetFile();
    fDirty = true;
}

void ASample::Trim(unsigned start, unsigned end)
{
    RunEdit(new D2Urod::ATrimOperation(start, end));
}

void ASample::Trim()
{
    Trim(static_cast<unsigned>(TrimStart()), static_cast<unsigned>(TrimEnd()));
}

void ASample::AutoTrim()
{
    RunEdit(new D2Urod::AAutoTrimOperation(-42.0f));
}

void ASample::Amplify(float gain)
{
    RunEdit(new D2Urod::AAmplifyOperation(gain));
}

void ASample::Normalize()
{
    RunEdit(new D2Urod::ANormalizeOperation());
}

void ASample::Reverse()
{
    RunEdit(new D2Urod::AReverseOperation());
}

void ASample::TimeStretch(float timeRatio, float pitchRatio)
{
    // Written as !(x > 0) so that NaN is rejected along with zero and negatives.
    if (!(timeRatio > 0.0f) || !(pitchRatio > 0.0f))
        throw AFileException("The stretch factor must be above 0.");
    // For example, 100,000,000 frames at ratio 1.5 make 150,000,000, which exceeds the limit and
    // throws before any work.
    if (static_cast<double>(TotalFrames()) * timeRatio > static_cast<double>(kMaxFrames))
        throw AFileException("The stretched sample would be longer than the longest take.");
    RunEdit(new D2Urod::ATimeStretchOperation(timeRatio, pitchRatio));
}

// ---------------------------------------------------------------------------------------------
// Files

void ASample::PrepareForUndo()
{
    if (fRecordingSample)
        return fRecordingSample->PrepareForUndo();
    // Nothing is copied for a sample with no file on disk.
    if (Files() == nullptr || !File().Exists())
        return;
    ReplaceContent(File(), Files()->GetUndoSample());
}

void ASample::SwapWith(const ASampleFile& other)
{
    const ASampleFile file = File();
    // Three-step exchange: this file is copied to ".swap", the other's content replaces this file,
    // then ".swap" is renamed onto the other. Afterwards each holds the other's old content.
    const std::string swap = file.GetAbsolutePath() + ".swap";
    std::remove(swap.c_str());
    std::string error;
    if (!Platform::CopyFileNoReplace(file.GetAbsolutePathWithoutCreating(), swap, error))
        throw AFileException(error);
    try
    {
        ReplaceContent(other, file);
        const std::string to = other.GetAbsolutePath();
        if (std::rename(swap.c_str(), to.c_str()) != 0)
            throw AFileException("Could not replace " + to);
    }
    catch (...)
    {
        // Any failure removes the swap copy and rethrows.
        std::remove(swap.c_str());
        throw;
    }
}

void ASample::Undo()
{
    if (fRecordingSample)
        return fRecordingSample->Undo();
    // Only after an edit. The dirty flag is not cleared, so a second Undo swaps the contents back.
    if (!fDirty || Files() == nullptr)
        return;
    const ASampleFile undo = Files()->GetUndoSample();
    if (!undo.Exists() || !File().Exists())
        return;
    SwapWith(undo);
    SetWritable();
}

// The argument is unused.
bool ASample::Save(float)
{
    bool saved = false;
    if (fRecordingSample)
    {
        const boost::shared_ptr<D2Urod::Sample> take = fRecordingSample->Sample();
        if (!take)
            return false;
        // The take is written at the sample's current file; once written, the take is dropped and
        // its file is adopted.
        take->SetFile(File());
        saved = take->Save(nullptr);
        if (!saved)
            return false;
        const ASampleFile written = take->GetFile();
        fRecordingSample.reset();
        fFile = written;
        if (fSample)
            fSample->SetFile(written);
    }
    else
    {
        if (!fSample)
            return false;
        // A file without a category of its own is filed as USER where it is.
        saved = fSample->Save(nullptr);
        if (!saved)
            return false;
        fFile = fSample->GetFile();
    }
    SetWritable();
    // The reload re-reads the file from disk and can throw after a successful write.
    Reload();
    SetDirty(false);
    return saved;
}

void ASample::Reload()
{
    if (fRecordingSample)
        return fRecordingSample->Reload();
    const ASampleFile file = File();
    // Cached audio is dropped first so the load reads the file from disk.
    D2Urod::Sample::RemoveSampleDataFromCache(file);
    D2Urod::Sample* loaded = nullptr;
    try
    {
        loaded = D2Urod::Sample::load(file);
    }
    catch (const std::exception&)
    {
        loaded = nullptr;
    }
    // On failure it throws and the current sample stays loaded.
    if (loaded == nullptr)
        throw AFileException("Failed to reload " + file.GetAbsolutePathWithoutCreating());
    fSample.reset(loaded);
    fFile = fSample->GetFile();
}

void ASample::Backup()
{
    if (fRecordingSample)
        return fRecordingSample->Backup();
    if (Files() == nullptr || !File().Exists())
        return;
    ReplaceContent(File(), Files()->GetBackupSample());
    // Restore does nothing until a backup has been taken.
    fBackedUp = true;
}

void ASample::Restore()
{
    if (!fBackedUp || Files() == nullptr)
        return;
    // Works on the recording take when one exists.
    ASample* owner = fRecordingSample ? fRecordingSample.get() : this;
    const ASampleFile backup = Files()->GetBackupSample();
    if (!backup.Exists() || !owner->File().Exists() ||
        AHardwareFileManager::IsFactoryFilesystem(owner->File().GetFilesystem()))
        return;
    owner->SwapWith(backup);
    owner->SetWritable();
    // The swap undoes itself when repeated, so the dirty flag flips with each Restore.
    fDirty = !fDirty;
}

void ASample::SetName(const AHardwareFile& newFile)
{
    ASampleFile named(newFile);
    if (named.GetFileExtension() != "wav")
        named.AppendFileExtension("wav");
    else
        named.SetFileExtension("wav");
    const ASampleFile current = File();
    // A name with no category of its own takes the current file's category, or USER when the
    // current file has none either.
    const std::string category = FiledInCategory(current) ? current.GetCategory() : AHardwareFile::UserCategoryName();
    if (!FiledInCategory(named))
        named = InCategory(named, category);
    SetFile(named);
}

void ASample::SetCategory(std::string category)
{
    // Changes only the path; nothing moves on disk.
    SetFile(InCategory(File(), category));
}

void ASample::SetCategoryAndCopy(std::string category)
{
    const ASampleFile current = File();
    const ASampleFile moved = InCategory(current, category);
    if (moved == current)
        return;
    // Read before SetFile, because Writable checks the current file. A read-only original is
    // copied and left in place; a writable one is moved.
    const bool writable = Writable();
    current.CopyOnDisk(moved);
    if (writable)
        current.DeleteOnDisk();
    SetFile(moved);
    Reload();
    SetWritable();
}

void ASample::SetWritable()
{
    const ASampleFile file = File();
    if (AHardwareFileManager::IsFactoryFilesystem(file.GetFilesystem()))
        return;
    file.SetWritable();
}

void ASample::LoadRecordingSample(const AHardwareFile& file)
{
    // The old take is released and its cached audio cleared, so the new take reads the file fresh.
    fRecordingSample.reset();
    D2Urod::Sample::RemoveSampleDataFromCache(ASampleFile(file));
    fRecordingSample.reset(new ASample(file));
    // Both the take and this sample count as unsaved until Save.
    fRecordingSample->fDirty = true;
    fDirty = true;
}

// ---------------------------------------------------------------------------------------------
// Property tables

ASample::PropertyIterator ASample::PropertiesBegin()
{
    return SampleProperties::sPropertyHandlers;
}

ASample::PropertyIterator ASample::PropertiesEnd()
{
    return SampleProperties::sPropertyHandlers + SampleProperties::kNumHandlers;
}

int ASample::PropertiesSize()
{
    return SampleProperties::kNumHandlers;
}

ASample::PropertyIterator ASample::TrimPropertiesBegin()
{
    return SampleProperties::sTrimPropertyHandlers;
}

ASample::PropertyIterator ASample::TrimPropertiesEnd()
{
    return SampleProperties::sTrimPropertyHandlers + SampleProperties::kNumTrimHandlers;
}

int ASample::TrimPropertiesSize()
{
    return SampleProperties::kNumTrimHandlers;
}

ASample::PropertyIterator ASample::PropertyNamed(const std::string& name)
{
    // Linear search by name; with duplicate names the first one wins, and no match returns
    // PropertiesEnd.
    for (PropertyIterator it = PropertiesBegin(); it != PropertiesEnd(); ++it)
        if (name == (*it)->Name())
            return it;
    return PropertiesEnd();
}

ASample::PropertyIterator ASample::TrimPropertyNamed(const std::string& name)
{
    // Same search over the trim table, returning TrimPropertiesEnd when no name matches.
    for (PropertyIterator it = TrimPropertiesBegin(); it != TrimPropertiesEnd(); ++it)
        if (name == (*it)->Name())
            return it;
    return TrimPropertiesEnd();
}
