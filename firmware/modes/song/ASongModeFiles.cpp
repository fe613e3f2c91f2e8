// Song mode's songs as files: the editable-object hooks, which song is loaded, the song list,
// the audition and edit screens, the settings node and the saved mode state.

#include "firmware/modes/song/ASongModeController.h"

#include "base/errors/AAllocationException.h"
#include "base/errors/AImplementationException.h"
#include "base/files/AFileMessage.h"
#include "base/messages/ABroadcaster.h"
#include "base/xml/XmlUtil.h"
#include "firmware/lcd/screens/AConfirmationScreen.h"
#include "firmware/lcd/screens/AWaitScreen.h"
#include "firmware/modes/model/pattern/file/APatternFile.h"
#include "firmware/modes/song/screens/ASongScreen.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <tinyxml.h>

#include <map>
#include <memory>
#include <new>
#include <string>

namespace
{
    const char* const kNewSongPrompt = "Enter a name for the new song.";
    const char* const kRenamePrompt = "Enter a new name for the song.";
    // A song restored from the saved state that cannot be read.
    const char* const kUnreadableSong = "\nThis song could not be read.\n\nThe file is damaged or incomplete.";

    // The hooks are specializations of the generic controller, so they reach song-mode members by
    // casting this. Any other controller type is an implementation error and throws with the
    // hook's name.
    ASongModeController* AsSongMode(AEditableObjectController<ASong>* controller, const char* hook)
    {
        auto* mode = dynamic_cast<ASongModeController*>(controller);
        if (mode == nullptr)
            throw AImplementationException(std::string("AEditableObjectController<ASong>::") + hook +
                                           " called on object which isn't an ASongModeController.");
        return mode;
    }

    // Returns an empty file when either the path or the filesystem attribute is absent. A state
    // element without both gives a song with no file rather than a half-filled one.
    AHardwareFile FileFromAttributes(const TiXmlElement& element)
    {
        const char* path = element.Attribute(XmlUtil::kPathAttribute);
        const char* filesystem = element.Attribute(XmlUtil::kFileSystemAttribute);
        if (path == nullptr || filesystem == nullptr)
            return AHardwareFile();
        return AHardwareFile(path, std::string(filesystem));
    }

    // A saved entry pattern as text without its entry index: the entries whose patterns were
    // saved alike.
    std::string SavedPatternText(const TiXmlElement& element)
    {
        // Works on a copy because RemoveAttribute changes the element. Two elements that differ
        // only in entryIndex print to the same text, so ApplyModeState gives them the same map
        // key.
        TiXmlElement copy(element);
        copy.RemoveAttribute("entryIndex");
        TiXmlPrinter printer;
        copy.Accept(&printer);
        return printer.Str();
    }
}

// ---- Hooks ----

template <>
std::string AEditableObjectController<ASong>::ObjectSaveScreenLabel()
{
    return "Name your song";
}

template <>
AHardwareFile AEditableObjectController<ASong>::ObjectPath(ASong* song)
{
    return song != nullptr ? song->File() : AHardwareFile();
}

template <>
AHardwareFile AEditableObjectController<ASong>::ObjectName(ASong* song)
{
    // No separate name is kept: the song's file serves as both its path and its name.
    return ObjectPath(song);
}

template <>
bool AEditableObjectController<ASong>::ObjectIsWritable(ASong* song)
{
    return song != nullptr && song->Writable();
}

template <>
bool AEditableObjectController<ASong>::ObjectIsDirty(ASong* song)
{
    return song != nullptr && song->IsDirty();
}

template <>
void AEditableObjectController<ASong>::SetObjectName(ASong* song, const AHardwareFile& file)
{
    if (song != nullptr)
        song->SetFile(file);
}

template <>
ASong* AEditableObjectController<ASong>::LoadObject(const AHardwareFile& file, ASong*)
{
    // The nothrow allocation is checked here and turned into AAllocationException instead of a
    // bad_alloc.
    auto* song = new (std::nothrow) ASong(file);
    if (song == nullptr)
        throw AAllocationException("AEditableObjectController<ASong>::LoadObject() - Failed to allocate ASong object.");
    if (!song->Load())
    {
        // On a failed Load the song is freed and nullptr returned. The confirmation only appears
        // when the file exists, so a missing file fails silently.
        delete song;
        // A file that is there but cannot be read whole is refused aloud.
        if (file.IsThere())
            AConfirmationScreen::Confirm("The song " + file.GetFileBaseName() + " could not be loaded.", "", "OK",
                                         nullptr, nullptr, nullptr);
        return nullptr;
    }
    return song;
}

template <>
bool AEditableObjectController<ASong>::SaveObject(ASong* song)
{
    // Save runs only for a non-null song. On success, SongAdded adds the file to the list, sets
    // the song index to 0 and forgets any remembered unreadable file; the timed message shows in
    // both cases.
    const bool ok = song != nullptr && song->Save(false);
    if (ok)
        AsSongMode(this, "SaveObject(ASong*)")->SongAdded(song->File());
    AWaitScreen::WaitTimed(ok ? "Song saved successfully." : "Song could not be saved.", 1);
    return ok;
}

template <>
void AEditableObjectController<ASong>::RemoveObject(ASong* song)
{
    if (song == nullptr)
        return;
    // A failed delete throws: the machinery reports it and the song stays listed.
    song->File().DeleteOnDisk();
    // Reached only when the delete did not throw, so the list drops only files that were deleted.
    AsSongMode(this, "RemoveObject(ASong*)")->SongRemoved(song->File());
}

template <>
ASong* AEditableObjectController<ASong>::CopyObject(ASong* song)
{
    if (song == nullptr)
        return nullptr;
    AHardwareFileManager* manager = AHardwareFileManager::Installed();
    if (manager == nullptr)
        return nullptr;
    // The copy always targets the user filesystem at the source's relative path, whatever
    // filesystem the source was on. A source with no base name falls back to songs/Song.tnsn, and
    // CreateUniqueName is given the _copy suffix to derive the final name.
    AHardwareFile target(song->File().GetRelativePath(), manager->GetUserFilesystem());
    if (target.GetFileBaseName().empty())
        target = AHardwareFile("songs/Song.tnsn", manager->GetUserFilesystem());
    const AHardwareFile unique = manager->CreateUniqueName(target, "_copy");
    auto* copy = new (std::nothrow) ASong(*song);
    if (copy == nullptr)
        throw AAllocationException("Failed to create copy of current Song.");
    copy->SetFile(unique);
    // The copy is marked writable even when its source was read-only, so the copy can be saved.
    copy->SetWritableQuietly(true);
    return copy;
}

template <>
void AEditableObjectController<ASong>::CurrentObjectChanged(ASong*)
{
    ASongModeController* mode = AsSongMode(this, "CurrentObjectChanged(ASong*)");
    // Nothing is refreshed while no song is loaded.
    if (mode->Song() != nullptr)
        mode->CurrentSongChanged();
}

template <>
void AEditableObjectController<ASong>::CurrentObjectRemoved(ASong*)
{
    AsSongMode(this, "CurrentObjectRemoved(ASong*)")->CurrentSongRemoved();
}

template <>
void AEditableObjectController<ASong>::RefreshObjectPaths(ASong*)
{
    AsSongMode(this, "RefreshObjectPaths(ASong*)")->RefreshSongPathList();
}

// ---- Which song ----

bool ASongModeController::SetSongByIndex(int index)
{
    // Only -1 (a new song) and 0 (the list's current file) are accepted, and an index at or past
    // the list size becomes -1. With list size 3, index 5 becomes -1 and loads a new song, while
    // index 2 returns false without loading. With no list, every index loads a new song.
    const int size = fSongList != nullptr ? static_cast<int>(fSongList->Size(true)) : 0;
    if (index >= size)
        index = -1;
    if (index != -1 && index != 0)
        return false;
    AHardwareFile file;
    if (index == -1)
    {
        AHardwareFileManager* manager = AHardwareFileManager::Installed();
        if (manager == nullptr)
            return false;
        file = manager->GetNewSong();
    }
    else
    {
        file = fSongList->CurrentFile();
    }
    // The media is detached before loading and reattached only on success, so a failed load leaves
    // the transport with no song at all.
    fTransport.SetMedia(nullptr);
    const bool loaded = HandleLoad(file);
    if (loaded)
    {
        fSongIndex = index;
        // After a successful load there is no unreadable file to remember, so
        // WritePersistentSettings stops saving it.
        fUnreadableSongFile = AHardwareFile::kInvalidFile;
        fTransport.SetMedia(Song());
    }
    return loaded;
}

bool ASongModeController::SelectSongPath(const AHardwareFile& file)
{
    bool result = false;
    // The file-changed message is broadcast whether or not the selection or the load succeeded.
    if (fSongList != nullptr && fSongList->Select(file))
        result = SetSongByIndex(0);
    ABroadcaster::BroadcastMessage(kMsgCurrentFileChanged, AEnvelope(new AFileMessage(file)));
    return result;
}

void ASongModeController::RefreshSongPathList()
{
    if (fSongList == nullptr)
        return;
    fSongList->Refresh();
    ASong* song = Song();
    if (song == nullptr || fSongIndex == -1)
        return;
    // After the refresh, the index is read again from the loaded song's file. If the list can no
    // longer select that file, the list's current file is loaded instead. A new song (index -1) is
    // left alone.
    if (fSongList->Select(song->File()))
        fSongIndex = static_cast<int>(fSongList->CurrentIndex());
    else
        SelectSongPath(fSongList->CurrentFile());
}

void ASongModeController::SongAdded(const AHardwareFile& file)
{
    fUnreadableSongFile = AHardwareFile::kInvalidFile;
    if (fSongList != nullptr)
    {
        fSongList->AddFile(file);
        // Index 0 means the list's current file, the only listed index SetSongByIndex accepts.
        fSongIndex = 0;
    }
}

void ASongModeController::SongRemoved(const AHardwareFile& file)
{
    if (fSongList != nullptr)
        fSongList->Erase(file);
}

void ASongModeController::CurrentSongChanged()
{
    // With both a screen and a song, the name, header and pattern info are updated directly.
    // Otherwise DisplaySongInfo handles the display.
    ASongScreen* screen = CurrentScreen();
    ASong* song = Song();
    if (screen != nullptr && song != nullptr)
    {
        screen->SetSongName(song->File().GetFileBaseName());
        screen->SetHeaderLocation(song->File().GetFilesystem());
        UpdatePatternInfo();
    }
    else
    {
        DisplaySongInfo();
    }
}

void ASongModeController::CurrentSongRemoved()
{
    // Playback stops first. Then the list's current file is loaded if the list has entries, and
    // otherwise a new song.
    HandleStop();
    const bool listed = fSongList != nullptr && fSongList->Size(true) > 0;
    SetSongByIndex(listed ? 0 : -1);
}

void ASongModeController::AssignSong(ASong* song)
{
    if (song == nullptr)
        return;
    // A null song is ignored and the current one kept. The media is detached before DeleteObject,
    // so the transport is not left pointing at the old object while fObject is replaced.
    fTransport.SetMedia(nullptr);
    DeleteObject();
    fObject = song;
    CurrentObjectChanged(song);
}

// ---- Screens and keys ----

bool ASongModeController::HandleEdit()
{
    // Returns false with no song. Otherwise it enters the edit screen with no copied entry on page
    // 0, refreshes the song display and broadcasts a mode state change.
    if (Song() == nullptr)
        return false;
    fEditing = true;
    SetScreenByIndex(kEditScreen);
    fHasCopiedEntry = false;
    ShowPage(0);
    SelectPagePropertyAtIndex(-17);
    CurrentObjectChanged(Song());
    ABroadcaster::BroadcastMessage(kMsgModeStateChanged, AEnvelope());
    return true;
}

void ASongModeController::HandleExit()
{
    // A child controller deactivates instead of returning to the audition screen. The mode-state
    // broadcast below goes out in both cases.
    if (IsChildController())
    {
        Deactivate(false);
    }
    else
    {
        fEditing = false;
        SetScreenByIndex(kAuditionScreen);
        SelectPagePropertyAtIndex(kSongNameIndex);
        ShowPage(0);
        CurrentSongChanged();
    }
    ABroadcaster::BroadcastMessage(kMsgModeStateChanged, AEnvelope());
}

bool ASongModeController::HandleRename()
{
    ASong* song = Song();
    if (song == nullptr)
        return true;
    // A writable song is renamed in place. A read-only one is instead copied under a new name via
    // the insert-copy path.
    if (song->Writable())
        return HandleRename(song, DoRenameFile, kRenamePrompt);
    return HandleInsertCopySong();
}

bool ASongModeController::HandleInsertCopySong()
{
    // Child controllers do nothing here and report the key as handled.
    if (IsChildController())
        return true;
    return HandleInsertCopyObject(Song(), DeleteOnCancelSaveOnConfirm, kNewSongPrompt);
}

void ASongModeController::Refuse(const std::string& message)
{
    AConfirmationScreen::Confirm(message, "", "OK", nullptr, nullptr, nullptr);
}

// ---- Browse callbacks ----

void ASongModeController::LoadFileFromBrowse(const AHardwareFile& file)
{
    // A browsed file becomes the song when the song-name property is selected, and otherwise goes
    // into the selected pattern slot.
    if (fSelectedPropertyIndex == kSongNameIndex)
        SelectSongPath(file);
    else
        SetPatternFileForSelectedSlot(file);
}

void ASongModeController::EditFileFromBrowse(const AHardwareFile& file)
{
    // The selection's result is not checked, so HandleEdit acts on whatever song is loaded
    // afterwards.
    SelectSongPath(file);
    HandleEdit();
}

void ASongModeController::RenameFileFromBrowse(const AHardwareFile& file)
{
    SelectSongPath(file);
    HandleRename();
}

// ---- Settings node ----

bool ASongModeController::WritePersistentSettings(TiXmlElement& node)
{
    AHardwareFile file;
    // An unreadable restored song is saved as the last song, so it is not replaced by the new-song
    // file. Index -1 otherwise saves the new-song file, which stays empty without a file manager.
    // The method always returns true.
    if (fSongIndex == -1 && fUnreadableSongFile != AHardwareFile::kInvalidFile)
    {
        file = fUnreadableSongFile;
    }
    else if (fSongIndex == -1 || fSongList == nullptr)
    {
        if (AHardwareFileManager* manager = AHardwareFileManager::Installed())
            file = manager->GetNewSong();
    }
    else
    {
        file = fSongList->CurrentFile();
    }
    TiXmlElement last("LastSong");
    last << file;
    node.InsertEndChild(last);
    return true;
}

bool ASongModeController::ReadPersistentSettings(TiXmlNode& node)
{
    TiXmlNode* last = node.FirstChild("LastSong");
    if (last == nullptr)
        return false;
    AHardwareFile file;
    *last >> file;
    AHardwareFileManager* manager = AHardwareFileManager::Installed();
    // Only the index is set here and nothing is loaded. The new-song file gives -1 and true, a
    // file the list can select gives 0 and true, and anything else gives -1 and false.
    if (manager != nullptr && file == manager->GetNewSong())
    {
        fSongIndex = -1;
        return true;
    }
    if (fSongList != nullptr && fSongList->Select(file))
    {
        fSongIndex = 0;
        return true;
    }
    fSongIndex = -1;
    return false;
}

void ASongModeController::UseDefaultSettings()
{
    // 0 when the list has any file, otherwise -1 (a new song).
    fSongIndex = fSongList != nullptr && fSongList->Size(true) > 0 ? 0 : -1;
}

// ---- Mode state ----

void ASongModeController::WriteState(TiXmlElement& element)
{
    TiXmlElement& mode = XmlUtil::AppendElement(element, "Mode");
    mode.SetAttribute("name", "Song");
    TiXmlElement& data = XmlUtil::AppendElement(mode, ASong::RootNodeName());
    if (ASong* song = Song())
    {
        // LoadData is called before the song is written. Each pattern element carries its entry's
        // position so ApplyModeState can put it back on the same entry. End entries have no
        // pattern to save.
        song->LoadData();
        XmlUtil::SetFileAttributes(data, song->File());
        song->WriteState(data);
        TiXmlElement& list = XmlUtil::AppendElement(data, "EntryList");
        for (int i = 0; i < song->GetPatternCount(); ++i)
        {
            ASong::APatternEntry* entry = song->GetPatternByIndex(i);
            // An entry whose pattern could not be loaded keeps only its file.
            if (!entry->IsLoaded() || entry->IsEndEntry())
                continue;
            TiXmlElement& pattern = XmlUtil::AppendElement(list, APatternFile::RootNodeName());
            pattern.SetAttribute("entryIndex", i);
            XmlUtil::SetFileAttributes(pattern, entry->GetPattern().Path());
            entry->GetPattern().WriteState(pattern);
        }
    }
    // The base class appends its own state after the song's Mode element.
    AModeController::WriteState(element);
}

bool ASongModeController::ApplyModeState(const TiXmlElement& mode)
{
    const TiXmlElement* data = mode.FirstChildElement(ASong::RootNodeName());
    if (data == nullptr)
        return false;
    // The song is built from the saved data. An invalid one is freed and refused aloud, and the
    // method returns false without touching the current song.
    auto* song = new (std::nothrow) ASong(data);
    if (song == nullptr)
        return false;
    if (!song->Valid())
    {
        delete song;
        Refuse(kUnreadableSong);
        return false;
    }
    // Missing file attributes give the song an empty file.
    const AHardwareFile file = FileFromAttributes(*data);
    song->SetFile(file);
    // The restored file is added to the list and the index set to 0, so it counts as the list's
    // current song.
    if (fSongList != nullptr)
        fSongList->AddFile(song->File());
    fSongIndex = 0;
    // A restored song is read-only (saving it asks for a name) and not dirty.
    song->SetWritableQuietly(false);
    song->SetClean();
    AssignSong(song);
    if (const TiXmlElement* list = data->FirstChildElement("EntryList"))
    {
        // Entries whose patterns were saved alike share one pattern again, built once.
        std::map<std::string, std::shared_ptr<APattern>> restored;
        for (const TiXmlElement* element = list->FirstChildElement(APatternFile::RootNodeName()); element != nullptr;
             element = element->NextSiblingElement(APatternFile::RootNodeName()))
        {
            int index = -1;
            if (element->QueryIntAttribute("entryIndex", &index) != TIXML_SUCCESS)
                continue;
            ASong::APatternEntry* entry = song->GetPatternByIndex(index);
            if (entry == nullptr || entry->IsEndEntry())
                continue;
            // operator[] makes an empty pointer for unseen text, so the first entry with that text
            // builds the pattern and later ones reuse it. For example, entries 1 and 4 saved with
            // identical pattern XML end up with the same shared pattern.
            std::shared_ptr<APattern>& shared = restored[SavedPatternText(*element)];
            if (!shared)
            {
                // Each distinct pattern is rebuilt from its element, named from its file
                // attributes, given its kit list and made read-only.
                std::unique_ptr<APattern> pattern(new APattern(*element, false));
                pattern->SetName(FileFromAttributes(*element), false);
                APatternFile::LoadKitList(pattern.get(), *element);
                pattern->SetWritable(false);
                // What the entry took before it shared: a copy, never live.
                shared = ASong::APatternEntry::CopyOf(*pattern);
            }
            entry->SetPattern(shared);
        }
    }
    // The transport gets the song only after every entry's pattern is restored.
    fTransport.SetMedia(song);
    UpdatePatternInfo();
    return true;
}
