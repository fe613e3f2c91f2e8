#pragma once

#include "base/files/AFilesystem.h"

#include <cstdint>
#include <ostream>
#include <string>

class TiXmlDocument;
class TiXmlNode;
namespace tinyxml2
{
    class XMLNode;
}

// One file of the virtual storage: a store plus a path relative to the store's mount path.
// A value: it names a file whether or not the file exists. Its const operations change
// nothing, so threads may read one file at the same time.
//
// Paths never leave their store: a relative path is normalised on construction ("\\" becomes
// "/", doubled, leading and trailing separators and "." parts go, "a/../b" becomes "b"); a path
// that would climb out of the store ("../x", "a/../../b") or holds a NUL character makes the
// reference "no file" (kInvalidFile: empty path, invalid store).
//
// Absolute paths come from the store's registered mount path (the file manager's registry);
// with no file manager alive they come from the record's own mount path, and no folder is made.
class AHardwareFile
{
public:
    static const char kPathDelimiter = '/';
    // Empty relative path on the invalid store: "no file".
    static const AHardwareFile kInvalidFile;
    // "<none>": default category of factory files; SetCategory takes it as "no category".
    static std::string NoCategoryName();
    // "USER": default category of files on the other stores.
    static std::string UserCategoryName();

    // Empty path on the invalid store.
    AHardwareFile();
    // The path normalised and confined to the store (see above).
    AHardwareFile(const std::string& relativePath, const AFilesystem& filesystem);
    // The file at that path on the registered store of that name; the factory store when no
    // registered store bears the name.
    AHardwareFile(const std::string& relativePath, const std::string& filesystemName);
    AHardwareFile(const AHardwareFile& other);
    AHardwareFile& operator=(const AHardwareFile& other);
    virtual ~AHardwareFile();

    const AFilesystem& GetFilesystem() const { return fFilesystem; }
    const std::string& GetRelativePath() const { return fRelativePath; }
    // Replaces the path (normalised and confined like a constructed one).
    void SetRelativePath(const std::string& relativePath);

    // ---- Name parts (the disk is not touched) ----
    // The text after the last "/"; the whole path when it has none.
    std::string GetFileName() const;
    // The text before the last "/"; empty when there is none.
    std::string GetRelativeDirectory() const;
    // The first component of the relative directory; empty for a file at the root.
    std::string GetBaseFolderName() const;
    // The text after the last "." of the file name; empty when the name has no "." or its only
    // "." is its first character.
    std::string GetFileExtension() const;
    // The file name up to its last "."; the whole name when it has none.
    std::string GetFileBaseName() const;
    // For "effects/<bus>/...": the bus folder; empty otherwise.
    std::string EffectBusName() const;

    // ---- Categories ----
    // The group shown in the browse and save screens, upper case: DRUMKITS or INSTRUMENTS in
    // those folders; else the text before the first "." of a name holding two or more; else the
    // file's folder unless it is a standard folder, which gives the store's default ("<none>"
    // upper-cased on the factory store and its packs, "USER" elsewhere).
    std::string GetCategory() const;
    // The relative path holds two or more ".".
    bool HasCategoryInName() const;
    bool HasCategoryDirectory() const;
    bool HasCategory() const;
    // The base name with a leading "<category>." taken off.
    std::string GetNameWithoutCategory() const;
    // Moves the file on disk into the folder of another category ("<none>": no category);
    // false only when it has that category already. Throws AFileException when the move fails.
    bool SetCategory(const std::string& category);

    // ---- New names in memory (the disk is not touched) ----
    void SetFileExtension(const std::string& extension);
    void AppendFileExtension(const std::string& extension);
    void PrependCategory(const std::string& category);
    void AppendToBaseName(const std::string& suffix);

    // ---- The file on disk ----
    // The store is registered with the file manager.
    bool IsPresent() const;
    // The store's registered mount path, "/", the relative path. Creates the missing folders on
    // the way first, except on the factory store, which is never written. Throws AFileException
    // ("Missing pack: ...") when the store is not registered.
    std::string GetAbsolutePath() const;
    // The same path without creating anything: for reading and probing.
    std::string GetAbsolutePathWithoutCreating() const;
    // GetAbsolutePath up to its last "/".
    std::string GetDirectory() const;
    // Store registered, path not empty, and a readable regular file there whose real path (links
    // resolved) stays inside the store. Creates nothing.
    bool Exists() const;
    // Exists, with a store that cannot be asked taken as no file: for a caller that only
    // decides whether a failed read is worth a word.
    bool IsThere() const;
    // Opens the file for reading: a regular file only, opened without waiting, whose real path
    // stays inside its store (Platform::OpenRegularFile). A descriptor the caller closes, or -1
    // with `error` set.
    int OpenForReading(std::string& error) const;
    // Reads the whole file, opened as above, when it holds at most `maxSize` bytes.
    bool ReadContents(std::string& data, size_t maxSize, std::string& error) const;
    // Nothing when the file exists; otherwise prints " AHardwareFile: <path> <store> Is Missing"
    // and throws AFileException("missing filesystem").
    void ThrowIfMissing() const;
    // Size in bytes; -1 when the file cannot be asked.
    int64_t SizeInBytes() const;
    // ThrowIfMissing, then reads the file into the document; a file that does not parse leaves
    // the document without a root element, which callers check.
    void FileAsXmlDocument(TiXmlDocument& document) const;

    // Copies this file's content to the target's place: written beside the target and renamed
    // over it only when complete, then checked; the copy is writable by its owner. Nothing
    // happens when the target is this file. Throws AFileException when the target exists
    // already (a copy never overwrites), lies on the factory store, or the copy fails.
    void CopyOnDisk(const AHardwareFile& target) const;
    // Moves this file to the target and takes the target's identity: a rename when possible,
    // else copy, verify, then delete the source. A failed copy keeps the source. A target that
    // differs from this file only in letter case renames the file. Throws AFileException when
    // the target exists already, either side lies on the factory store, or the move fails.
    void MoveOnDisk(const AHardwareFile& target);
    // Deletes the file when it exists. Throws AFileException when the file lies on the factory
    // store, or when it is still there afterwards ("Could not delete file <path>").
    void DeleteOnDisk() const;
    // Creates the missing folders of the relative directory (only on a registered store other
    // than the factory store).
    void CreateDirectoriesProgressively() const;
    // Creates the folder at the absolute path when nothing is there.
    static void VerifyDirectory(const std::string& path);

private:
    // The store's registered mount path (or the record's own without a file manager).
    std::string MountPath() const;

    std::string fRelativePath;
    AFilesystem fFilesystem;
};

// Same store, and relative paths equal ignoring ASCII letter case.
bool operator==(const AHardwareFile& a, const AHardwareFile& b);
bool operator!=(const AHardwareFile& a, const AHardwareFile& b);
// Base names compared ignoring ASCII letter case.
bool operator<(const AHardwareFile& a, const AHardwareFile& b);
// " AHardwareFile: ", the relative path, " ", the store's name.
std::ostream& operator<<(std::ostream& stream, const AHardwareFile& file);

// The XML reference of a file: a "Filesystem" element with the store's identity, then a
// "FilePath" element with the relative path. Reading resolves the store by its identifier
// among the registered stores (the factory store when none has it); the path is normalised and
// confined to that store.
TiXmlNode& operator<<(TiXmlNode& node, const AHardwareFile& file);
TiXmlNode& operator>>(TiXmlNode& node, AHardwareFile& file);
const tinyxml2::XMLNode& operator>>(const tinyxml2::XMLNode& node, AHardwareFile& file);
