/*
 * Stores the name passed to the constructor in fName.
 */
#include "firmware/storage/AFileInfo.h"

AFileInfo::AFileInfo(const std::string& name)
    : fName(name)
{
}
