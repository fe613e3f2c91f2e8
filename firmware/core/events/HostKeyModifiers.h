#pragma once

#include "firmware/core/events/AFirmwareEvent.h"

// The computer keyboard's modifier keys stand in for panel buttons held down. One mapping for
// the whole program: Ctrl = command (MUTE held), Alt = option (SOLO held), Super/Meta = control
// (DELETE held, which clears MUTE).
namespace HostKeyModifiers
{
    // The modifier keys held at one moment. JUCE reports no Super key on Linux, so it is a flag
    // of its own.
    struct State
    {
        bool shift = false;
        bool ctrl = false;
        bool alt = false;
        bool super = false;
    };

    // MUTE, SOLO and DELETE bits of a key state (no pad bits).
    FirmwareEventModifiers PanelModifiers(const State& state);

    // Whether a key press carries those bits: a key typed with Ctrl, Alt or Super is a
    // command's shortcut, never text for a name field.
    bool HoldsCommandKey(FirmwareEventModifiers modifiers);

    // The keys held now (the GUI toolkit's real-time state); tests may replace the source.
    State Current();
    // Replaces the source of Current; null restores the keyboard.
    void SetSource(State (*source)());
}
