#pragma once

#include "firmware/core/events/AFirmwareEvent.h"

// The computer keyboard as the host reports it right now: which keys are down and which panel
// controls the held modifier keys stand for (through the program's one mapping,
// HostKeyModifiers). Tests install stand-ins.
class AHostKeyboard
{
public:
    AHostKeyboard() = default;
    AHostKeyboard(const AHostKeyboard&) = delete;
    AHostKeyboard& operator=(const AHostKeyboard&) = delete;
    virtual ~AHostKeyboard();

    // Whether the key is down: a character for printable keys, else a GUI toolkit key code.
    // Asks the GUI toolkit.
    virtual bool IsKeyDown(int keyCode) const;
    // The panel bits of the modifier keys held now (mute, solo, delete).
    virtual FirmwareEventModifiers CurrentModifiers() const;
};
