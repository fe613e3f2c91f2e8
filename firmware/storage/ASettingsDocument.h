#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

class TiXmlDocument;
class TiXmlElement;

// The one XML document that keeps the firmware's settings: root "SimTandorSettings", one child
// element per settings-keeping class. All access goes through one lock, so reads and writes from
// different threads never meet half-way; every save is atomic (temporary file and rename), and
// the file is written only when its content changes.
//
// Loading: stale temporary files of earlier saves are removed; a missing file gives a new
// document holding only the root. A file that exists but cannot be read or parsed is kept
// aside as "<file>.bad" (or "<file>.bad-2"... beside earlier backups, each kept), a new
// document is used, and RecoveryNote() tells what happened so the user can be told.
class ASettingsDocument
{
public:
    static const char* const kRootName;  // "SimTandorSettings"

    ASettingsDocument();
    ~ASettingsDocument();
    ASettingsDocument(const ASettingsDocument&) = delete;
    ASettingsDocument& operator=(const ASettingsDocument&) = delete;

    // Loads the document of that file (see above); replaces any document held.
    void Load(const std::string& path);
    // Saves the document (creating its folder) unless the file holds it already, then releases
    // it. False without a document or when the save failed.
    bool SaveAndRelease();
    bool IsLoaded() const;
    const std::string& Path() const { return fPath; }

    // A copy of the root's first child of that name; null without a document, a root or such
    // a child.
    std::unique_ptr<TiXmlElement> CopyElement(const std::string& name) const;
    // Removes the root's first child of that name, appends a copy of `element` when it is not
    // null, and saves the document; an element equal to the one held changes and writes
    // nothing. False when there is no document or the save failed.
    bool ReplaceElement(const std::string& name, const TiXmlElement* element);

    // Set by the last Load when a damaged file was replaced by a new document; empty otherwise.
    const std::string& RecoveryNote() const { return fRecoveryNote; }
    // The file a damaged settings file was moved to; empty when none was.
    const std::string& BackupPath() const { return fBackupPath; }

    // Parses settings text from memory; true when it is well-formed XML with a root element.
    static bool Parse(const char* data, size_t size, TiXmlDocument& document, std::string& error);

private:
    bool SaveLocked(std::string& error);

    mutable std::recursive_mutex fLock;
    std::unique_ptr<TiXmlDocument> fDocument;
    std::string fPath;
    std::string fRecoveryNote;
    std::string fBackupPath;
    // The document holds what the file does not: never written, or the last save failed.
    bool fUnsaved = false;
};
