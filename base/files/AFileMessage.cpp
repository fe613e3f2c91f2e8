/*
 * Describes a file message by its file's absolute path, which can throw.
 */
#include "base/files/AFileMessage.h"

AFileMessage::~AFileMessage() = default;

std::string AFileMessage::MessageString() const
{
    return "File message = " + fFile.GetAbsolutePath();
}
