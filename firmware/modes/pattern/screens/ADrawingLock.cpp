#include "firmware/modes/pattern/screens/ADrawingLock.h"

#include "firmware/core/firmware/AFirmware.h"

ADrawingLock::ADrawingLock() : fLock(*AFirmware::getInstance())
{
}
