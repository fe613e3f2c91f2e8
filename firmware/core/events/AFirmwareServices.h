#pragma once

#include "firmware/core/events/AFirmwareEvent.h"
#include "firmware/core/events/AInstalled.h"

#include <string>

class AHardwareFile;

// What the floors below the firmware object ask of it: posting events, offering time-critical
// inputs, opening wait screens and notes, switching the MIDI clock, redrawing the LCD, running
// work in order with the events, the computer keys, the audio-input thru and the effect
// buses' presets. They reach it through this hook instead of the firmware object,
// so that a program of their own (a fuzz target, a model test) links neither the firmware,
// its LCD nor JUCE. The firmware object installs itself at construction and removes itself
// when it goes; with none installed a posted or offered event is dropped (its payload freed),
// no wait screen or note opens and the clock switches do nothing.
class AFirmwareServices : public AInstalled<AFirmwareServices>
{
public:
    virtual ~AFirmwareServices();

    // Queues the event for the event thread; the payload belongs to the receiver from now on.
    virtual bool AddEvent(const AFirmwareEvent& event) = 0;
    // Opens a self-deleting wait screen that the event type ends; true when one opened.
    virtual bool OpenWaitScreen(const std::string& message, int eventType) = 0;
    // Offers a time-critical input at once, on the caller's thread; a payload nobody takes is freed.
    virtual void HandleRealtimeEvent(const AFirmwareEvent& event) = 0;
    // Opens a note the user acknowledges with OK; true when one opened.
    virtual bool ShowNote(const std::string& note) = 0;
    // Following an external MIDI clock, and sending MIDI clock.
    virtual void SlaveToExternalTempo(bool on) = 0;
    virtual void SendClock(bool on) = 0;
    // Each of the following does by default what happens with none installed.
    // A full repaint of the LCD, and a new frame drawn and shown.
    virtual void ForceRedraw(bool force);
    virtual void RefreshDisplay();
    // Runs the call in order with the events posted before and after it (by default at once).
    virtual void RunOnEventThread(AFirmwareEvent::Call call);
    // The firmware's computer keys on a KeyPress event; true when one was taken.
    virtual bool HandleKeyPress(const AFirmwareEvent& event);
    // Audio input passed to the output: whether it is on, and switching it.
    virtual bool ExternalInputEnabled() const;
    virtual void HandleThru();
    // Remembers the preset file an effect bus uses.
    virtual void SetEffectPresetFile(const std::string& busName, const AHardwareFile& file);

    // Through the installed one. Post answers false (payload freed) and Wait false when none is.
    static bool Post(const AFirmwareEvent& event);
    static bool Wait(const std::string& message, int eventType);
    // Through the installed one. Realtime frees the payload, Note answers false and the clock
    // switches do nothing when none is.
    static void Realtime(const AFirmwareEvent& event);
    static bool Note(const std::string& note);
    static void FollowExternalTempo(bool on);
    static void SendMidiClock(bool on);
    // Through the installed one. With none: Redraw, Refresh, Thru and RememberEffectPreset do
    // nothing, RunInOrder runs the call at once, KeyPress and ExternalInput answer false.
    static void Redraw(bool force = false);
    static void Refresh();
    static void RunInOrder(AFirmwareEvent::Call call);
    static bool KeyPress(const AFirmwareEvent& event);
    static bool ExternalInput();
    static void Thru();
    static void RememberEffectPreset(const std::string& busName, const AHardwareFile& file);
};
