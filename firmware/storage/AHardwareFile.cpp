/*
 * Implements the file reference: the constructors normalise the relative path, the name accessors
 * split it at its last '/' and '.', and presence and existence ask the current
 * AHardwareFileManager and then the disk. The XML operators write a Filesystem element and a
 * FilePath element, and read them back through one template shared by both XML libraries. The
 * store is resolved by identifier through the current manager, so a reference read while no
 * manager exists gets kInvalidFilesystem.
 */
#include "firmware/storage/AHardwareFile.h"

#include "firmware/core/AFileException.h"
#include "firmware/core/Utility.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <tinyxml.h>
#include <tinyxml2.h>

#include <cstdio>
#include <fstream>

namespace
{
    // Example: "\\a//b\\" becomes "/a//b/", then "a//b", then "a/b". Only one leading slash goes
    // before the collapse, so "//a" ends as "/a": the first slash is stripped, the second is left
    // with no "//" to collapse.
    std::string MakePathConsistent(std::string path)
    {
        path = Utility::ReplaceChars(path, "\\", "/");
        if (!path.empty() && path.front() == AHardwareFile::kPathDelimiter)
            path.erase(0, 1);
        if (!path.empty() && path.back() == AHardwareFile::kPathDelimiter)
            path.pop_back();
        for (std::string::size_type at = path.find("//"); at != std::string::npos; at = path.find("//"))
            path.erase(at, 1);
        return path;
    }

    // Without a current manager the store is the invalid one; with one, FilesystemWithId falls
    // back to the factory store for an unknown identifier.
    AFilesystem RegisteredFilesystemWithId(const std::string& id)
    {
        AHardwareFileManager* manager = AHardwareFileManager::Current();
        if (manager == nullptr)
            return AFilesystem::kInvalidFilesystem;
        return manager->FilesystemWithId(id);
    }

    // The text of the first child element of that name; empty when missing.
    template <class Node>
    std::string ChildText(const Node* node, const char* name)
    {
        const auto* child = node != nullptr ? node->FirstChildElement(name) : nullptr;
        const char* text = child != nullptr ? child->GetText() : nullptr;
        return text != nullptr ? std::string(text) : std::string();
    }

    template <class Node>
    void ReadReference(const Node* node, AHardwareFile& file)
    {
        // A missing Filesystem element gives a null node, which ChildText turns into an empty
        // identifier, then resolved like any other unknown one.
        const std::string id = ChildText(node->FirstChildElement("Filesystem"), "FilesystemId");
        file = AHardwareFile(ChildText(node, "FilePath"), RegisteredFilesystemWithId(id));
    }

    // TinyXML's InsertEndChild adds a copy, so the local element and text may go out of scope
    // after the call.
    void AppendText(TiXmlNode& node, const char* name, const std::string& text)
    {
        TiXmlElement element(name);
        element.InsertEndChild(TiXmlText(text));
        node.InsertEndChild(element);
    }
}

AHardwareFile::AHardwareFile() = default;

AHardwareFile::AHardwareFile(const std::string& relativePath, const AFilesystem& filesystem)
    : fRelativePath(MakePathConsistent(relativePath)), fFilesystem(filesystem)
{
}

AHardwareFile::AHardwareFile(const std::string& relativePath, const std::string& filesystemName)
    : fRelativePath(MakePathConsistent(relativePath))
{
    if (AHardwareFileManager* manager = AHardwareFileManager::Current())
        fFilesystem = manager->FilesystemNamed(filesystemName);
}

AHardwareFile::~AHardwareFile() = default;

std::string AHardwareFile::GetFileName() const
{
    const std::string::size_type slash = fRelativePath.find_last_of(kPathDelimiter);
    return slash == std::string::npos ? fRelativePath : fRelativePath.substr(slash + 1);
}

std::string AHardwareFile::GetFileBaseName() const
{
    const std::string name = GetFileName();
    const std::string::size_type dot = name.find_last_of('.');
    // Example: "a.b.wav" gives "a.b"; a name whose last '.' is its first character, such as
    // ".hidden", gives an empty base name.
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string AHardwareFile::GetFileExtension() const
{
    const std::string name = GetFileName();
    const std::string::size_type dot = name.find_last_of('.');
    // ".hidden" and "take." both have no extension here, while GetFileBaseName gives "" and "take"
    // for them.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return std::string();
    return name.substr(dot + 1);
}

void AHardwareFile::SetFileExtension(const std::string& extension)
{
    const std::string::size_type slash = fRelativePath.find_last_of(kPathDelimiter);
    const std::string directory = slash == std::string::npos ? std::string() : fRelativePath.substr(0, slash);
    // Example: "samples/kick.wav" with "aif" becomes "samples/kick.aif"; for a path without '/',
    // the leading "/" added here is removed again by the normalisation.
    fRelativePath = MakePathConsistent(directory + kPathDelimiter + GetFileBaseName() + "." + extension);
}

bool AHardwareFile::IsPresent() const
{
    AHardwareFileManager* manager = AHardwareFileManager::Current();
    // Registration is checked by store identifier only, not by whether the mount folder is still
    // on disk.
    return manager != nullptr && manager->FilesystemIsMounted(fFilesystem);
}

bool AHardwareFile::Exists() const
{
    if (!IsPresent() || fRelativePath.empty())
        return false;
    std::ifstream stream(GetAbsolutePath());
    return stream.good();
}

void AHardwareFile::DeleteOnDisk() const
{
    if (!Exists())
        return;
    const std::string path = GetAbsolutePath();
    // A failed remove throws only when the file still exists afterwards, so a file that vanished
    // in the meantime is not an error.
    if (std::remove(path.c_str()) != 0 && Exists())
        throw AFileException("Could not delete file " + path);
}

std::string AHardwareFile::GetAbsolutePath() const
{
    return fFilesystem.GetMountInfo() + kPathDelimiter + fRelativePath;
}

bool operator==(const AHardwareFile& a, const AHardwareFile& b)
{
    // Stores compare by identifier; paths after LowerCase, so "Songs/A.tnsn" equals "songs/a.tnsn"
    // on the same store.
    return a.GetFilesystem() == b.GetFilesystem() &&
           Utility::LowerCase(a.GetRelativePath()) == Utility::LowerCase(b.GetRelativePath());
}

bool operator!=(const AHardwareFile& a, const AHardwareFile& b)
{
    return !(a == b);
}

std::ostream& operator<<(std::ostream& stream, const AHardwareFile& file)
{
    return stream << " AHardwareFile: " << file.GetRelativePath() << " " << file.GetFilesystem().GetName();
}

TiXmlNode& operator<<(TiXmlNode& node, const AHardwareFile& file)
{
    const AFilesystem& filesystem = file.GetFilesystem();
    TiXmlElement store("Filesystem");
    AppendText(store, "FilesystemId", filesystem.GetId());
    AppendText(store, "FilesystemName", filesystem.GetName());
    // The optional store fields are written only when set; reading uses only the identifier and
    // the file path.
    if (!filesystem.GetShortName().empty())
        AppendText(store, "ShortName", filesystem.GetShortName());
    if (!filesystem.GetLocationImagePath().empty())
        AppendText(store, "Icon", filesystem.GetLocationImagePath());
    node.InsertEndChild(store);
    AppendText(node, "FilePath", file.GetRelativePath());
    return node;
}

TiXmlNode& operator>>(TiXmlNode& node, AHardwareFile& file)
{
    ReadReference(&node, file);
    return node;
}

const tinyxml2::XMLNode& operator>>(const tinyxml2::XMLNode& node, AHardwareFile& file)
{
    ReadReference(&node, file);
    return node;
}
