/*
 * Maps a typed name and group to the file an editable object is saved as, checks names, and builds
 * the texts shown about names, saves and deletes. NamedFile reads only the current file's folder
 * and extension and the category that a probe file reports, and it never touches the disk. The
 * message builders insert the file's base name into fixed text.
 */
#include "firmware/storage/AEditableObjectNaming.h"

#include "base/files/StorePaths.h"

#include <strings.h>

const char* const AEditableObjectNaming::kInvalidNameMessage = "Please enter a valid name.";
const char* const AEditableObjectNaming::kLoadQuestion =
    "\nLoading another item...\n\n\n\nDo you want to save your changes before loading the new item?";
const char* const AEditableObjectNaming::kExitQuestion = "\nExiting...\n\n\n\n";
const char* const AEditableObjectNaming::kNewItemPrompt = "Enter a name for the new item:";
const char* const AEditableObjectNaming::kChooseNewNamePrompt = "Choose a new name.";
const char* const AEditableObjectNaming::kNameExistsMessage =
    "Choose another name. An item with this name already exists.";
const char* const AEditableObjectNaming::kRenameExistsPrompt = "Choose another name. An item with that name exists.";
const char* const AEditableObjectNaming::kCannotDeleteMessage = "This item cannot be deleted.";

namespace
{
    // The length test keeps apart strings that match only up to an embedded NUL, because
    // strcasecmp stops at the first NUL.
    bool EqualIgnoringCase(const std::string& a, const std::string& b)
    {
        return ::strcasecmp(a.c_str(), b.c_str()) == 0 && a.size() == b.size();
    }

    // With an empty folder the leaf is returned alone, so a file at the top of the store gets no
    // leading delimiter.
    std::string InFolder(const std::string& folder, const std::string& leaf)
    {
        return folder.empty() ? leaf : folder + AHardwareFile::kPathDelimiter + leaf;
    }
}

// Example: group "Drums", name "Kick", a current file with extension "wav" in folder F. If
// F/Kick.wav already reports category Drums (in any case), the result is F/Kick; otherwise it is
// F/Drums.Kick. The user category name (exact match) and the no-category name (any case) lead
// straight to F/Kick.
AHardwareFile AEditableObjectNaming::NamedFile(const AHardwareFile& current, const std::string& name,
                                               const std::string& group, const AFilesystem& location)
{
    const std::string folder = current.GetRelativeDirectory();
    const AHardwareFile plain(InFolder(folder, name), location);
    if (group.empty() || group == AHardwareFile::UserCategoryName() ||
        EqualIgnoringCase(group, AHardwareFile::NoCategoryName()))
        return plain;
    // The group a file of that name would have there, once the object has added its extension.
    const std::string extension = current.GetFileExtension();
    const AHardwareFile probe(InFolder(folder, extension.empty() ? name : name + "." + extension), location);
    if (EqualIgnoringCase(group, probe.GetCategory()))
        return plain;
    return AHardwareFile(InFolder(folder, group + "." + name), location);
}

// Only the space character counts as blank, so a name of three spaces fails. A name with a tab
// passes this test and is left to StorePaths::IsValidName.
bool AEditableObjectNaming::IsValidName(const std::string& name)
{
    // Blanks alone name nothing the user could find again.
    return StorePaths::IsValidName(name) && name.find_first_not_of(' ') != std::string::npos;
}

// An empty group is accepted without a check.
bool AEditableObjectNaming::IsAcceptable(const std::string& name, const std::string& group)
{
    return IsValidName(name) && (group.empty() || IsValidName(group));
}

std::string AEditableObjectNaming::SaveFailedMessage(const AHardwareFile& file)
{
    return "Could not save " + file.GetFileBaseName() + ". Your changes are kept.";
}

std::string AEditableObjectNaming::CopyFailedMessage(const AHardwareFile& file)
{
    return "Could not make a copy of " + file.GetFileBaseName() + " to save. Your changes are kept.";
}

std::string AEditableObjectNaming::OldFileKeptMessage(const AHardwareFile& file)
{
    return "The item was saved under its new name, but the old file " + file.GetFileBaseName() +
           " could not be deleted.";
}

std::string AEditableObjectNaming::DeleteQuestion(const AHardwareFile& file)
{
    return "Are you sure you want to delete " + file.GetFileBaseName() + "?";
}

std::string AEditableObjectNaming::DeleteFailedMessage(const AHardwareFile& file)
{
    return "An unknown error occured when deleting " + file.GetFileBaseName() + ". Please restart.";
}
