/*
 * Reads the host keyboard's modifier keys and turns them into panel-button modifier bits. Current
 * reads from a source that tests can replace with SetSource. When no source is set, it polls
 * JUCE's real-time key state. PanelModifiers maps that state to the MUTE, SOLO and DELETE bits,
 * and HoldsCommandKey tests a finished event for any of those bits.
 */
#include "firmware/core/events/HostKeyModifiers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

namespace
{
    // The source set by SetSource, or null for the real keyboard. It is atomic, so a test can swap
    // it while another thread calls Current.
    std::atomic<HostKeyModifiers::State (*)()> sSource{nullptr};

    // X11 key symbols Super_L, Super_R, Meta_L and Meta_R as JUCE key codes (extended keys).
    constexpr int kExtendedKey = 0x10000000;
    constexpr int kSuperAndMetaKeys[] = {kExtendedKey | 0xeb, kExtendedKey | 0xec, kExtendedKey | 0xe7,
                                         kExtendedKey | 0xe8};

    HostKeyModifiers::State Keyboard()
    {
        HostKeyModifiers::State state;
        // Without a message manager, JUCE's key state is not queried, so every key reads as
        // released.
        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
            return state;
        const juce::ModifierKeys keys = juce::ModifierKeys::getCurrentModifiersRealtime();
        state.shift = keys.isShiftDown();
        state.ctrl = keys.isCtrlDown();
        state.alt = keys.isAltDown();
        // Without any display, the Super and Meta probe is skipped and super stays false.
        if (!juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            for (int key : kSuperAndMetaKeys)
                state.super = state.super || juce::KeyPress::isKeyCurrentlyDown(key);
        return state;
    }
}

namespace HostKeyModifiers
{
    FirmwareEventModifiers PanelModifiers(const State& state)
    {
        FirmwareEventModifiers modifiers = kNoModifiers;
        if (state.ctrl)
            modifiers |= kMuteButtonPressed;
        if (state.alt)
            modifiers |= kSoloButtonPressed;
        // DELETE replaces MUTE. For example, Ctrl+Alt+Super first sets MUTE and SOLO, then ends as
        // SOLO|DELETE.
        if (state.super)
            modifiers = (modifiers & ~static_cast<FirmwareEventModifiers>(kMuteButtonPressed)) | kDeleteButtonPressed;
        return modifiers;
    }

    bool HoldsCommandKey(FirmwareEventModifiers modifiers)
    {
        return (modifiers & (kMuteButtonPressed | kSoloButtonPressed | kDeleteButtonPressed)) != 0;
    }

    State Current()
    {
        State (*source)() = sSource.load();
        return source != nullptr ? source() : Keyboard();
    }

    void SetSource(State (*source)())
    {
        sSource.store(source);
    }
}
