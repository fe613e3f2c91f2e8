#include "firmware/modes/pattern/screens/ADrawingLock.h"

#include "firmware/core/AFirmware.h"

ADrawingLock::ADrawingLock() : fLock(*AFirmware::getInstance())
{
}
