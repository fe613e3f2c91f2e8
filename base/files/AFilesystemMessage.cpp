/*
 * Describes a store message by the store's name only.
 */
#include "base/files/AFilesystemMessage.h"

AFilesystemMessage::~AFilesystemMessage() = default;

std::string AFilesystemMessage::MessageString() const
{
    return "Filesystem message = " + fFilesystem.GetName();
}
