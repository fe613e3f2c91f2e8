/*
 * Reports the computer keyboard's held modifier keys to the firmware as panel-key modifiers.
 */
#include "desktop/shell/panel/APanelKeyboard.h"

#include "firmware/core/events/HostKeyModifiers.h"

FirmwareEventModifiers APanelKeyboard::CurrentModifiers() const
{
    return HostKeyModifiers::PanelModifiers(HostKeyModifiers::Current());
}
