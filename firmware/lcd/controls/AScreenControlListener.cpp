/*
 * Supplies a default destructor and a change handler that ignores every report.
 */
#include "firmware/lcd/controls/AScreenControlListener.h"

AScreenControlListener::~AScreenControlListener() = default;

void AScreenControlListener::ScreenControlChanged(float, float, std::string)
{
}
