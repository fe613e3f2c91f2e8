/*
 * Answers keyboard queries by asking JUCE for the live key state and mapping held modifier keys
 * through HostKeyModifiers into panel bits.
 */
#include "firmware/core/events/AHostKeyboard.h"

#include "firmware/core/events/HostKeyModifiers.h"

#include <juce_gui_basics/juce_gui_basics.h>

AHostKeyboard::~AHostKeyboard() = default;

bool AHostKeyboard::IsKeyDown(int keyCode) const
{
    return juce::KeyPress::isKeyCurrentlyDown(keyCode);
}

FirmwareEventModifiers AHostKeyboard::CurrentModifiers() const
{
    return HostKeyModifiers::PanelModifiers(HostKeyModifiers::Current());
}
