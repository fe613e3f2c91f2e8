/*
 * Builds one listing entry, keeping the name exactly as given.
 */
#include "base/files/AFileInfo.h"

AFileInfo::AFileInfo(const std::string& name)
    : fName(name)
{
}
