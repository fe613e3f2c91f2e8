#pragma once

#include "firmware/core/events/AHostKeyboard.h"

// The computer keyboard as the panel maps it, installed for the firmware's modes: held
// modifier keys stand for the panel's MUTE, SOLO and DELETE keys (HostKeyModifiers).
class APanelKeyboard : public AHostKeyboard
{
public:
    FirmwareEventModifiers CurrentModifiers() const override;
};
