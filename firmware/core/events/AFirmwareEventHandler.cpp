/*
 * Gives screen-stack event handlers their defaults: activation flips the atomic flag, and realtime
 * events are refused.
 */
#include "firmware/core/events/AFirmwareEventHandler.h"

AFirmwareEventHandler::~AFirmwareEventHandler()
{
    SetActive(false);
}

void AFirmwareEventHandler::Activate()
{
    SetActive(true);
}

bool AFirmwareEventHandler::Deactivate()
{
    SetActive(false);
    return true;
}

bool AFirmwareEventHandler::HandleRealtimeEvent(const AFirmwareEvent&)
{
    return false;
}
