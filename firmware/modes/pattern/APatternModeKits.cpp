// Pattern mode's track kits: the kit list, choosing a track's kit, and the current kit that
// live notes play. Kits are read on the firmware thread outside fPatternLock and swapped in
// under it.

#include "firmware/modes/pattern/APatternModeController.h"

#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <iostream>

void APatternModeController::RefreshKitPathList()
{
    // The first call only creates the list from the file manager; later calls refresh it and keep
    // the same file selected.
    if (!fKitList)
    {
        if (AHardwareFileManager* manager = AHardwareFileManager::Installed())
            fKitList.reset(manager->GetCombinedKitInstrumentList());
        return;
    }
    const AHardwareFile current = fKitList->CurrentFile();
    fKitList->Refresh();
    fKitList->Select(current);
}

bool APatternModeController::SetKit(int index)
{
    APattern* pattern = Pattern();
    // Fails without a list or a pattern, or for an index outside 0 to size-1.
    if (!fKitList || pattern == nullptr || index < 0 || index >= static_cast<int>(fKitList->Size(true)))
        return false;
    fKitList->SelectIndex(static_cast<unsigned>(index));
    const AHardwareFile file = fKitList->CurrentFile();
    const int track = TrackIndex();
    ADrumkit* kit = nullptr;
    try
    {
        // A load that throws is logged with the 1-based track number, for example track 2 for
        // index 1, and treated as no kit.
        kit = ADrumkit::load(file, static_cast<BroadcastMessageId>(0), nullptr, nullptr, nullptr);
    }
    catch (const std::exception& error)
    {
        std::cerr << "Pattern track " << track + 1 << ": kit not loaded: " << error.what() << "\n";
        kit = nullptr;
    }
    if (kit != nullptr)
    {
        {
            const juce::ScopedLock lock(fPatternLock);
            // The track takes the kit under the lock, and the local reference is released
            // afterwards.
            pattern->AssignKitToTrack(kit, track);
        }
        kit->ReleaseRef();
    }
    else if (!fTransport.Started())
    {
        // The track stores the file; it has no sound until the file reads.
        const juce::ScopedLock lock(fPatternLock);
        // Only a stopped transport lets a track hold a file it could not read; while playing, a
        // failed load leaves the track as it was.
        pattern->AssignKitToTrack(file, track);
    }
    // The current kit comes from the track, so it may be the new kit, the old one, or null.
    AssignKit(pattern->KitForTrack(track));
    bool loaded;
    {
        const juce::ScopedLock lock(fPatternLock);
        // The result is read under the lock: whether any current kit exists now.
        loaded = fCurrentKit != nullptr;
    }
    LoadSamplesForBank();
    DisplayPatternInfo();
    return loaded;
}

bool APatternModeController::SetKitByFile(const AHardwareFile& file)
{
    if (!fKitList)
        return false;
    fKitList->Select(file);
    return SetKit(static_cast<int>(fKitList->CurrentIndex()));
}

bool APatternModeController::SelectKitPath(const AHardwareFile& file)
{
    if (!fKitList || !fKitList->Select(file))
        return false;
    SetKit(static_cast<int>(fKitList->CurrentIndex()));
    return true;
}

void APatternModeController::LoadCurrentKit()
{
    APattern* pattern = Pattern();
    if (pattern == nullptr)
        return;
    {
        const juce::ScopedLock lock(fPatternLock);
        // Nothing is done when a kit is already current.
        if (fCurrentKit != nullptr)
            return;
    }
    if (!pattern->Loaded() && pattern->Load())
        ShowLostKits(*pattern);
    AssignKit(pattern->KitForTrack(TrackIndex()));
    if (fKitList)
        fKitList->Select(pattern->KitPathForTrack(TrackIndex()));
    LoadSamplesForBank();
    if (APatternScreen* screen = CurrentScreen())
    {
        const juce::ScopedLock lock(fPatternLock);
        screen->SetTrackType(TrackTypeOfKit(fCurrentKit));
    }
    DisplayPatternInfo();
}

void APatternModeController::AssignKit(ADrumkit* kit)
{
    // Held and sounding notes end before the swap; the replaced kit's reference is released
    // outside the lock.
    fNoteHolder.FlushNotes(&fNotePlayer);
    EndPlayingNotes();
    ADrumkit* previous = nullptr;
    {
        const juce::ScopedLock lock(fPatternLock);
        previous = fCurrentKit;
        fCurrentKit = kit;
    }
    if (previous != nullptr)
        previous->ReleaseRef();
}

APatternScreen::TrackType APatternModeController::TrackTypeOfKit(ADrumkit* kit)
{
    if (kit == nullptr)
        return APatternScreen::kKitTrack;
    const std::string folder = kit->GetFile().GetRelativeDirectory();
    // Only the last folder counts: a kit under a/instruments gives an instrument track, one under
    // a/kits gives a kit track, and null gives a kit track.
    const std::string::size_type slash = folder.rfind(AHardwareFile::kPathDelimiter);
    const std::string last = slash == std::string::npos ? folder : folder.substr(slash + 1);
    return last == "instruments" ? APatternScreen::kInstrumentTrack : APatternScreen::kKitTrack;
}

std::string APatternModeController::CurrentTrackKitName() const
{
    const juce::ScopedLock lock(fPatternLock);
    // Read under the lock, because fCurrentKit can be swapped by AssignKit.
    return fCurrentKit != nullptr ? fCurrentKit->GetFile().GetFileBaseName() : std::string("<no kit>");
}
