#pragma once

#include "base/files/AFilesystem.h"
#include "base/files/AHardwareFile.h"

#include <string>

// How the editable-object controller turns what the user typed on the save-name screen into a
// file, and the texts it shows about names and saves. One place decides the file, so the
// file tested for a clash is the file that is written.
class AEditableObjectNaming
{
public:
    // "Please enter a valid name.": an empty name, "." or "..", or one with "/", "\\" or NUL.
    static const char* const kInvalidNameMessage;
    // Prompts of the template.
    static const char* const kLoadQuestion;
    static const char* const kExitQuestion;
    static const char* const kNewItemPrompt;
    static const char* const kChooseNewNamePrompt;
    static const char* const kNameExistsMessage;
    static const char* const kRenameExistsPrompt;
    static const char* const kCannotDeleteMessage;

    // The file the object gets for that name, group and store, beside its current file: the
    // current folder and the name, with "<group>." in front unless the group is empty, "USER",
    // "<none>" or already the group of a file of that name in that folder. No extension is
    // added (the object adds its own) and nothing on disk is touched.
    static AHardwareFile NamedFile(const AHardwareFile& current, const std::string& name, const std::string& group,
                                   const AFilesystem& location);
    // The name may be used for a file, and so may the group (an empty group means none).
    static bool IsAcceptable(const std::string& name, const std::string& group);
    // The same check for one name.
    static bool IsValidName(const std::string& name);

    static std::string SaveFailedMessage(const AHardwareFile& file);
    static std::string CopyFailedMessage(const AHardwareFile& file);
    static std::string OldFileKeptMessage(const AHardwareFile& file);
    static std::string DeleteQuestion(const AHardwareFile& file);
    static std::string DeleteFailedMessage(const AHardwareFile& file);
};
