/*
 * Takes the installed screen manager's scoped lock on construction and releases it when destroyed.
 * A screen manager must be installed first.
 */
#include "firmware/modes/pattern/screens/ADrawingLock.h"

#include "firmware/lcd/screens/AScreenManager.h"

ADrawingLock::ADrawingLock() : fLock(*AScreenManager::Installed())
{
}
