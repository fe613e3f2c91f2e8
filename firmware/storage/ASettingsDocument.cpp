/*
 * Holds the settings as one TiXmlDocument guarded by a recursive mutex, with each setting stored
 * as a child element of a single root. Load reads the file, or starts from an empty root when the
 * file is missing or cannot be parsed, and sets a damaged file aside. ReplaceElement swaps one
 * child and saves at once, so fUnsaved is true only while the file on disk lags behind the
 * document. SaveAndRelease writes only an unsaved document and then drops it, and after that the
 * other methods return false or null.
 */
#include "firmware/storage/ASettingsDocument.h"

#include "base/xml/XmlFile.h"
#include "base/files/StorePaths.h"
#include "platform/AtomicFile.h"
#include "platform/FileTransfer.h"

#include <tinyxml.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace
{
    // Examples: "/a/s.xml" gives "/a"; both "/s.xml" and "s.xml" give an empty string, so
    // SaveLocked creates no folder for them.
    std::string FolderOf(const std::string& path)
    {
        const std::string::size_type slash = path.rfind('/');
        return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
    }

    // Used only to name the backup file in the recovery note.
    std::string FileNameOf(const std::string& path)
    {
        const std::string::size_type slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    // An element as printed; empty for none.
    std::string Text(const TiXmlElement* element)
    {
        // The printed text is what ReplaceElement compares; a null element prints as empty, so
        // removing an element that is already absent counts as no change.
        if (element == nullptr)
            return std::string();
        TiXmlPrinter printer;
        element->Accept(&printer);
        return printer.Str();
    }
}

const char* const ASettingsDocument::kRootName = "SimTandorSettings";

ASettingsDocument::ASettingsDocument() = default;

ASettingsDocument::~ASettingsDocument() = default;

bool ASettingsDocument::Parse(const char* data, size_t size, TiXmlDocument& document, std::string& error)
{
    return XmlFile::Parse(data, size, document, error);
}

void ASettingsDocument::Load(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    // Each load first clears the path, the note and the backup left over from the previous one.
    fPath = path;
    fRecoveryNote.clear();
    fBackupPath.clear();
    fDocument.reset(new TiXmlDocument(path.c_str()));
    // Saves cut short by a kill leave their temporary files; nothing else would remove them.
    // A young one may be the save of another running copy of the program, and stays.
    Platform::RemoveStaleTemporaries(path, Platform::kStaleTemporaryAge);

    fUnsaved = false;
    if (!StorePaths::PathExists(path))
    {
        fDocument->InsertEndChild(TiXmlElement(kRootName));
        // A missing file leaves an unsaved default root, so SaveAndRelease writes it out later.
        fUnsaved = true;
        return;
    }

    std::string data;
    std::string error;
    bool loaded = XmlFile::ReadBytes(path, data, error);
    // A file that cannot be read and a file that cannot be parsed take the same recovery path
    // below.
    if (loaded)
        loaded = Parse(data.data(), data.size(), *fDocument, error);
    if (loaded)
        return;

    // A damaged file: kept aside, so the next save cannot destroy what the user may still want.
    fDocument.reset(new TiXmlDocument(path.c_str()));
    fDocument->InsertEndChild(TiXmlElement(kRootName));
    fUnsaved = true;
    // Only a regular file is moved aside; otherwise the note says the file was simply replaced by
    // the defaults.
    if (StorePaths::IsRegularFile(path))
        fBackupPath = Platform::KeepAsBad(path);
    fRecoveryNote = "The settings file could not be read (" + error + "). ";
    fRecoveryNote += fBackupPath.empty()
                         ? std::string("It is replaced by the default settings.")
                         : "It was kept as " + FileNameOf(fBackupPath) + "; the default settings are used.";
    std::cerr << "Settings: " << fRecoveryNote << std::endl;
}

bool ASettingsDocument::SaveAndRelease()
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    if (!fDocument)
        return false;
    // Every change was saved as it was made; only a document never written (or whose last
    // save failed) is written here.
    std::string error;
    // The check short-circuits, so a document that is already saved is never written again.
    const bool saved = !fUnsaved || SaveLocked(error);
    if (!saved)
        std::cerr << "Settings: " << error << std::endl;
    // The document is dropped even when saving fails, and IsLoaded returns false afterwards.
    fDocument.reset();
    return saved;
}

bool ASettingsDocument::IsLoaded() const
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    return fDocument != nullptr;
}

std::unique_ptr<TiXmlElement> ASettingsDocument::CopyElement(const std::string& name) const
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    if (!fDocument)
        return nullptr;
    const TiXmlElement* root = fDocument->RootElement();
    if (root == nullptr)
        return nullptr;
    const TiXmlElement* element = root->FirstChildElement(name.c_str());
    if (element == nullptr)
        return nullptr;
    // The copy is deep, so the caller keeps no pointer into the document once the lock is
    // released.
    return std::unique_ptr<TiXmlElement>(new TiXmlElement(*element));
}

bool ASettingsDocument::ReplaceElement(const std::string& name, const TiXmlElement* element)
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    if (!fDocument)
        return false;
    // With no root nothing is changed, but the document is still saved below.
    if (TiXmlElement* root = fDocument->RootElement())
    {
        TiXmlElement* old = root->FirstChildElement(name.c_str());
        // The same settings again: the file on disk already holds them.
        if (!fUnsaved && Text(old) == Text(element))
            return true;
        if (old != nullptr)
            root->RemoveChild(old);
        // A null element removes the named child and adds nothing back.
        if (element != nullptr)
            root->InsertEndChild(*element);
    }
    std::string error;
    if (SaveLocked(error))
        return true;
    std::cerr << "Settings: " << error << std::endl;
    return false;
}

bool ASettingsDocument::SaveLocked(std::string& error)
{
    // The caller must already hold fLock.
    const std::string folder = FolderOf(fPath);
    if (!folder.empty() && !StorePaths::IsFolder(folder))
    {
        std::error_code code;
        // A failure to create the folder is not reported here; it shows up as the error from Save.
        std::filesystem::create_directories(folder, code);
    }
    // A failed save leaves fUnsaved set, so SaveAndRelease tries to write again.
    fUnsaved = !XmlFile::Save(fPath, *fDocument, error);
    return !fUnsaved;
}
