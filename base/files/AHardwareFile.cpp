/*
 * Implements a file reference: a path relative to a store, plus the store's record. The path is
 * normalised whenever it is set, so it cannot leave the store. The mount comes from the installed
 * AFileStore when there is one, else from the record's own mount path; MountPath throws when
 * neither supplies one. Reads go through platform helpers that check the file lies inside the
 * mount, and writes refuse the factory store. GetAbsolutePath may create missing parent folders,
 * while the WithoutCreating form never does.
 */
#include "base/files/AHardwareFile.h"

#include "base/xml/LocalFileMng.h"
#include "base/xml/XmlFile.h"
#include "base/errors/AFileException.h"
#include "base/util/Utility.h"
#include "base/files/ADirectory.h"
#include "base/files/AFileStore.h"
#include "base/files/PathFunctions.h"
#include "base/files/StorePaths.h"
#include "platform/FileTransfer.h"
#include "platform/RegularFile.h"

#include <tinyxml.h>
#include <tinyxml2.h>

#include <cstdio>
#include <iostream>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    const char* const kFilesystemNodeName = "Filesystem";
    const char* const kFilePathNodeName = "FilePath";

    bool EqualIgnoringCase(const std::string& a, const std::string& b)
    {
        // Sizes are compared first, so strncasecmp over a.size() bytes covers both whole strings:
        // "Kick.wav" equals "kick.WAV".
        return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
    }

    // The category rule: the default is the store's ("<none>" for the factory store and its
    // packs, "USER" elsewhere).
    std::string CategoryForFile(const AHardwareFile& file, const std::string& defaultCategory)
    {
        const std::string baseFolder = file.GetBaseFolderName();
        // A base folder of "drumkits" or "instruments" decides the category by itself,
        // upper-cased, whatever the file's name.
        if (baseFolder == "drumkits" || baseFolder == "instruments")
            return Utility::UpperCase(baseFolder);
        const std::string name = file.GetFileName();
        // An empty name, as for the invalid file, gives "error".
        if (name.empty())
            return "error";
        std::string candidate;
        // find and rfind agree only when the name has at most one dot. In that case the last
        // folder names the category ("samples/Perc/kick.wav" gives "PERC"), and a standard folder
        // gives the store's default. With two or more dots, the text before the first dot wins:
        // "bass.kick.wav" gives "BASS".
        if (name.find('.') == name.rfind('.'))
        {
            std::string folder = file.GetRelativeDirectory();
            RemoveBoundingSeparators(folder);
            const std::string::size_type slash = folder.rfind('/');
            const std::string last = slash == std::string::npos ? folder : folder.substr(slash + 1);
            candidate = AFileStore::IsStandardDirectory(last) ? defaultCategory : last;
        }
        else
        {
            candidate = name.substr(0, name.find('.'));
        }
        return Utility::UpperCase(candidate);
    }

    // With a store installed, the record read from XML is swapped for the store's record with the
    // same identifier; otherwise it is kept as read.
    AFilesystem RegisteredFilesystemWithId(const AFilesystem& stored)
    {
        if (AFileStore* manager = AFileStore::Current())
            return manager->FilesystemWithId(stored.GetId());
        return stored;
    }

    // Node is TiXmlNode or const tinyxml2::XMLNode: each library's filesystem reader is found.
    template <class Node>
    AHardwareFile ReadReference(Node& node)
    {
        // Starts with an empty identifier rather than the invalid one, so a node with no
        // "Filesystem" element yields a record of empty texts.
        AFilesystem stored("", "", AFilesystem::MountInfo(), "");
        // The element's type picks AFilesystem's TinyXML or tinyxml2 reader.
        if (auto* element = node.FirstChildElement(kFilesystemNodeName))
            *element >> stored;
        const std::string path = D2Urod::LocalFileMng::readXmlString(&node, kFilePathNodeName, "");
        return AHardwareFile(path, RegisteredFilesystemWithId(stored));
    }
}

const AHardwareFile AHardwareFile::kInvalidFile;

std::string AHardwareFile::NoCategoryName()
{
    return "<none>";
}

std::string AHardwareFile::UserCategoryName()
{
    return "USER";
}

AHardwareFile::AHardwareFile() = default;

AHardwareFile::AHardwareFile(const std::string& relativePath, const AFilesystem& filesystem)
    : fFilesystem(filesystem)
{
    SetRelativePath(relativePath);
}

// Without an installed store the filesystem keeps its default value, but the path is still
// normalised and kept.
AHardwareFile::AHardwareFile(const std::string& relativePath, const std::string& filesystemName)
{
    AFileStore* manager = AFileStore::Current();
    if (manager != nullptr)
        fFilesystem = manager->FilesystemNamed(filesystemName);
    SetRelativePath(relativePath);
}

AHardwareFile::AHardwareFile(const AHardwareFile& other)
    : fRelativePath(other.fRelativePath), fFilesystem(other.fFilesystem)
{
}

AHardwareFile& AHardwareFile::operator=(const AHardwareFile& other)
{
    if (this == &other)
        return *this;
    fRelativePath = other.fRelativePath;
    fFilesystem = other.fFilesystem;
    return *this;
}

AHardwareFile::~AHardwareFile() = default;

void AHardwareFile::SetRelativePath(const std::string& relativePath)
{
    std::string resolved;
    // The normalised form is stored, not the text given; NormaliseRelative decides what counts as
    // leaving the store.
    if (StorePaths::NormaliseRelative(relativePath, resolved))
    {
        fRelativePath = resolved;
    }
    else
    {
        // A path that leaves its store names no file.
        fRelativePath.clear();
        fFilesystem = AFilesystem::kInvalidFilesystem;
    }
}

std::string AHardwareFile::GetFileName() const
{
    const std::string::size_type slash = fRelativePath.rfind(kPathDelimiter);
    return slash == std::string::npos ? fRelativePath : fRelativePath.substr(slash + 1);
}

std::string AHardwareFile::GetRelativeDirectory() const
{
    const std::string::size_type slash = fRelativePath.rfind(kPathDelimiter);
    return slash == std::string::npos ? std::string() : fRelativePath.substr(0, slash);
}

std::string AHardwareFile::GetBaseFolderName() const
{
    std::string folder = GetRelativeDirectory();
    BaseFolderName(folder);
    return folder;
}

std::string AHardwareFile::GetFileExtension() const
{
    const std::string name = GetFileName();
    const std::string::size_type dot = name.rfind('.');
    // A leading dot is not an extension: ".hidden" has none, while "kick.wav" gives "wav".
    if (dot == std::string::npos || dot == 0)
        return std::string();
    return name.substr(dot + 1);
}

std::string AHardwareFile::GetFileBaseName() const
{
    const std::string name = GetFileName();
    const std::string::size_type dot = name.rfind('.');
    // Unlike GetFileExtension, a leading dot counts here, so ".hidden" gives an empty base name.
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string AHardwareFile::EffectBusName() const
{
    std::string first = fRelativePath;
    BaseFolderName(first);
    // Only applies when BaseFolderName of the whole path gives "effects". Then
    // "effects/Bus1/x.xml" yields the text between the first two delimiters, "Bus1".
    if (first != "effects")
        return std::string();
    const std::string::size_type firstSlash = fRelativePath.find(kPathDelimiter);
    const std::string::size_type secondSlash =
        firstSlash == std::string::npos ? std::string::npos : fRelativePath.find(kPathDelimiter, firstSlash + 1);
    if (secondSlash == std::string::npos)
        return std::string();
    return fRelativePath.substr(firstSlash + 1, secondSlash - firstSlash - 1);
}

std::string AHardwareFile::GetCategory() const
{
    const std::string defaultCategory =
        AFileStore::IsFactoryFilesystem(fFilesystem) ? NoCategoryName() : UserCategoryName();
    return CategoryForFile(*this, defaultCategory);
}

bool AHardwareFile::HasCategoryInName() const
{
    // Counts dots over the whole relative path, folders included, and is true for two or more.
    const std::string::size_type first = fRelativePath.find('.');
    return first != std::string::npos && first != fRelativePath.rfind('.');
}

bool AHardwareFile::HasCategoryDirectory() const
{
    // Empty when the rule finds nothing, e.g. "kick.wav" at the store's root, whose last folder is
    // empty and not a standard folder.
    return !GetCategory().empty();
}

bool AHardwareFile::HasCategory() const
{
    return HasCategoryInName() || HasCategoryDirectory();
}

std::string AHardwareFile::GetNameWithoutCategory() const
{
    const std::string base = GetFileBaseName();
    const std::string::size_type dot = base.rfind('.');
    // The prefix is removed only when it upper-cases to the category: "bass.kick.wav" gives
    // "kick", and "kick.wav" stays "kick".
    if (dot != std::string::npos && Utility::UpperCase(base.substr(0, dot)) == GetCategory())
        return base.substr(dot + 1);
    return base;
}

bool AHardwareFile::SetCategory(const std::string& requested)
{
    const std::string none = NoCategoryName();
    const std::string category = EqualIgnoringCase(requested, none) ? std::string() : requested;
    std::string current = GetCategory();
    if (EqualIgnoringCase(current, none))
        current.clear();
    if (EqualIgnoringCase(category, current))
        return false;

    const std::string name = GetNameWithoutCategory();
    const std::string directory = GetRelativeDirectory();
    const std::string::size_type slash = directory.rfind(kPathDelimiter);
    const std::string lastFolder = slash == std::string::npos ? std::string() : directory.substr(slash + 1);
    std::string newDirectory = directory;
    // A category replaces the last folder: "samples/Perc/kick.wav" with "Bass" becomes
    // "samples/Bass/kick.wav". An empty category keeps the folder, and the name loses its prefix.
    if (!category.empty())
    {
        if (!lastFolder.empty())
            newDirectory = directory.substr(0, slash + 1) + category;
        else
            newDirectory = directory + kPathDelimiter + category;
    }
    const std::string extension = GetFileExtension();
    std::string newPath = newDirectory + kPathDelimiter + name;
    if (!extension.empty())
        newPath += "." + extension;
    // The file moves on disk first, and then this reference takes the new path; a factory store
    // throws at that point.
    MoveOnDisk(AHardwareFile(newPath, fFilesystem));
    return true;
}

void AHardwareFile::SetFileExtension(const std::string& extension)
{
    // Replaces the last extension or adds one, then normalises again: "dir/kick.wav" with "aif"
    // gives "dir/kick.aif".
    SetRelativePath(GetRelativeDirectory() + kPathDelimiter + GetFileBaseName() + "." + extension);
}

void AHardwareFile::AppendFileExtension(const std::string& extension)
{
    SetRelativePath(fRelativePath + "." + extension);
}

void AHardwareFile::PrependCategory(const std::string& category)
{
    // "samples/kick.wav" with "BASS" gives "samples/BASS.kick.wav", a form the category rule reads
    // back as "BASS".
    SetRelativePath(GetRelativeDirectory() + kPathDelimiter + category + "." + GetFileBaseName() + "." +
                    GetFileExtension());
}

void AHardwareFile::AppendToBaseName(const std::string& suffix)
{
    // Inserts the suffix before the last dot of the whole path: "kick.wav" with "_2" gives
    // "kick_2.wav". With no dot, the suffix goes at the end.
    const std::string::size_type dot = fRelativePath.rfind('.');
    if (dot == std::string::npos)
    {
        SetRelativePath(fRelativePath + suffix);
        return;
    }
    const std::string::size_type found = fRelativePath.find(suffix);
    // A suffix already found at or before that dot is not added again, so a second call on
    // "kick_2.wav" changes nothing.
    if (!suffix.empty() && found != std::string::npos && found <= dot)
        return;
    SetRelativePath(fRelativePath.substr(0, dot) + suffix + fRelativePath.substr(dot));
}

bool AHardwareFile::IsPresent() const
{
    // An installed store decides; otherwise any mount path on the record counts as present.
    if (AFileStore* manager = AFileStore::Current())
        return manager->FilesystemIsMounted(fFilesystem);
    return !fFilesystem.GetMountInfo().empty();
}

std::string AHardwareFile::MountPath() const
{
    if (AFileStore* manager = AFileStore::Current())
        return manager->GetAbsoluteFilesystemPath(fFilesystem);
    // Without a store, a record lacking a mount path throws an error naming the pack and its
    // identifier.
    if (fFilesystem.GetMountInfo().empty())
        throw AFileException(fFilesystem);
    return fFilesystem.GetMountInfo();
}

std::string AHardwareFile::GetAbsolutePath() const
{
    const std::string mount = MountPath();
    // May create missing parent folders, through CreateDirectoriesProgressively, before the path
    // is returned.
    CreateDirectoriesProgressively();
    return mount + kPathDelimiter + fRelativePath;
}

std::string AHardwareFile::GetAbsolutePathWithoutCreating() const
{
    return MountPath() + kPathDelimiter + fRelativePath;
}

std::string AHardwareFile::GetDirectory() const
{
    const std::string path = GetAbsolutePath();
    return path.substr(0, path.rfind(kPathDelimiter));
}

bool AHardwareFile::Exists() const
{
    // Presence and an empty path are checked first, so without a store MountPath cannot throw
    // here.
    if (!IsPresent() || fRelativePath.empty())
        return false;
    const std::string path = GetAbsolutePathWithoutCreating();
    // Also requires a readable regular file that Platform::ResolvesInside places within the mount.
    return StorePaths::IsRegularFile(path) && ::access(path.c_str(), R_OK) == 0 &&
           Platform::ResolvesInside(path, MountPath());
}

bool AHardwareFile::IsThere() const
{
    // Any exception thrown by Exists reads as absent.
    try
    {
        return Exists();
    }
    catch (...)
    {
        return false;
    }
}

int AHardwareFile::OpenForReading(std::string& error) const
{
    // Returns the platform helper's result, or -1 with "no file" when the store is absent or the
    // path is empty.
    if (!IsPresent() || fRelativePath.empty())
    {
        error = "no file";
        return -1;
    }
    return Platform::OpenRegularFile(GetAbsolutePathWithoutCreating(), MountPath(), error);
}

bool AHardwareFile::ReadContents(std::string& data, size_t maxSize, std::string& error) const
{
    data.clear();
    if (!IsPresent() || fRelativePath.empty())
    {
        error = "no file";
        return false;
    }
    return Platform::ReadRegularFile(GetAbsolutePathWithoutCreating(), MountPath(), maxSize, data, error);
}

void AHardwareFile::ThrowIfMissing() const
{
    if (Exists())
        return;
    std::cout << *this << " Is Missing" << std::endl;
    throw AFileException("missing filesystem");
}

int64_t AHardwareFile::SizeInBytes() const
{
    const std::string path = GetAbsolutePathWithoutCreating();
    struct stat status {};
    // Returns -1 when stat fails. Presence is not checked first, so MountPath may throw before
    // stat runs.
    if (::stat(path.c_str(), &status) != 0)
        return -1;
    return static_cast<int64_t>(status.st_size);
}

void AHardwareFile::FileAsXmlDocument(TiXmlDocument& document) const
{
    // A missing file throws; a file that cannot be read or parsed leaves the document cleared
    // instead.
    ThrowIfMissing();
    std::string data;
    std::string error;
    if (!ReadContents(data, XmlFile::kMaxFileSize, error) || !XmlFile::Parse(data.data(), data.size(), document, error))
        document.Clear();
}

void AHardwareFile::CopyOnDisk(const AHardwareFile& target) const
{
    // Uses an exact comparison, unlike operator==, which ignores case in the path.
    if (target.fFilesystem == fFilesystem && target.fRelativePath == fRelativePath)
        return;
    // Only the target is checked, so reading from the factory store is allowed.
    if (AFileStore::IsFactoryFilesystem(target.fFilesystem))
        throw AFileException("the factory store cannot be written (" + target.fRelativePath + ")");
    const std::string source = GetAbsolutePathWithoutCreating();
    // GetAbsolutePath may create the target's parent folders before the copy.
    const std::string destination = target.GetAbsolutePath();
    std::string error;
    if (!Platform::CopyFileNoReplace(source, destination, error))
        throw AFileException(error);
}

void AHardwareFile::MoveOnDisk(const AHardwareFile& target)
{
    if (target.fFilesystem == fFilesystem && target.fRelativePath == fRelativePath)
    {
        *this = target;
        return;
    }
    if (AFileStore::IsFactoryFilesystem(fFilesystem) ||
        AFileStore::IsFactoryFilesystem(target.fFilesystem))
        throw AFileException("the factory store cannot be written (" + fRelativePath + ")");
    // A file that is not on disk is not moved, but the reference still takes the target.
    if (Exists())
    {
        const std::string source = GetAbsolutePathWithoutCreating();
        const std::string destination = target.GetAbsolutePath();
        std::string error;
        if (!Platform::MoveFileNoReplace(source, destination, error))
            throw AFileException(error);
    }
    *this = target;
}

void AHardwareFile::DeleteOnDisk() const
{
    if (!Exists())
        return;
    if (AFileStore::IsFactoryFilesystem(fFilesystem))
        throw AFileException("the factory store cannot be written (" + fRelativePath + ")");
    const std::string path = GetAbsolutePathWithoutCreating();
    // A failed remove throws only when the file is still there afterwards.
    if (std::remove(path.c_str()) != 0 && Exists())
        throw AFileException("Could not delete file " + path);
}

void AHardwareFile::CreateDirectoriesProgressively() const
{
    // Folders are made only in registered stores, and never in the read-only factory data.
    if (AFileStore::Current() == nullptr || AFileStore::IsFactoryFilesystem(fFilesystem))
        return;
    const std::string mount = MountPath();
    // Makes each prefix that ends at a delimiter: "a", then "a/b" for "a/b/c.wav". The file's own
    // name never becomes a folder.
    for (std::string::size_type slash = fRelativePath.find(kPathDelimiter); slash != std::string::npos;
         slash = fRelativePath.find(kPathDelimiter, slash + 1))
        VerifyDirectory(mount + kPathDelimiter + fRelativePath.substr(0, slash));
}

void AHardwareFile::VerifyDirectory(const std::string& path)
{
    if (!StorePaths::PathExists(path))
        ADirectory::MakeDirectory(path);
}

bool operator==(const AHardwareFile& a, const AHardwareFile& b)
{
    // Compares store identifiers exactly and paths ignoring case: "Kick.wav" and "kick.WAV" in one
    // store are equal.
    return a.GetFilesystem() == b.GetFilesystem() && EqualIgnoringCase(a.GetRelativePath(), b.GetRelativePath());
}

bool operator!=(const AHardwareFile& a, const AHardwareFile& b)
{
    return !(a == b);
}

bool operator<(const AHardwareFile& a, const AHardwareFile& b)
{
    // Orders by base name only, ignoring case, store and folder: two "kick.wav" files in different
    // folders are equivalent.
    return ::strcasecmp(a.GetFileBaseName().c_str(), b.GetFileBaseName().c_str()) < 0;
}

std::ostream& operator<<(std::ostream& stream, const AHardwareFile& file)
{
    return stream << " AHardwareFile: " << file.GetRelativePath() << " " << file.GetFilesystem().GetName();
}

TiXmlNode& operator<<(TiXmlNode& node, const AHardwareFile& file)
{
    // Linked before it is filled; LinkEndChild gives the node ownership of the new element.
    auto* filesystem = new TiXmlElement(kFilesystemNodeName);
    node.LinkEndChild(filesystem);
    *filesystem << file.GetFilesystem();
    D2Urod::LocalFileMng::writeXmlString(&node, kFilePathNodeName, file.GetRelativePath());
    return node;
}

TiXmlNode& operator>>(TiXmlNode& node, AHardwareFile& file)
{
    file = ReadReference(node);
    return node;
}

const tinyxml2::XMLNode& operator>>(const tinyxml2::XMLNode& node, AHardwareFile& file)
{
    file = ReadReference(node);
    return node;
}
