#pragma once

#include "base/files/ASampleFile.h"
#include "base/messages/BroadcastMessageId.h"
#include "engine/core/engine/AVozozuzuClock.h"

#include <string>

// What the engine needs of the program around it: the firmware implements it and installs it
// at start-up; until then (and in tests that install nothing) a default host answers with the
// system's defaults and no transport, click file or progress dialog.
class AEngineHost
{
public:
    // Called when a long operation ends: cancelled by the user or finished.
    typedef void (*ProgressEnded)(bool cancelled, void* first, void* second);

    virtual ~AEngineHost() = default;

    // The installed host, or the default one.
    static AEngineHost& Current();
    // Installs the host; null puts the default back.
    static void Install(AEngineHost* host);
    // Puts the default back when this host is the installed one.
    static void Uninstall(AEngineHost* host);

    // Audio thread, engine lock held: the transport of the current mode is told of a beat
    // and of each tick it may queue notes for. No allocation, lock wait or print.
    virtual void BeatClockTick(AVozozuzuClock::BeatType beat) { (void)beat; }
    virtual void BeatQueueing(int tick) { (void)tick; }

    // Audio thread, engine lock held, offline renders only: holds what the host's transport
    // plays for the cycle about to run, so that nothing it queues is skipped; false when
    // another thread holds it (the cycle is then rendered later). Never waits.
    // ReleaseMedia ends a hold that succeeded.
    virtual bool TryHoldMedia() { return true; }
    virtual void ReleaseMedia() {}

    // The system settings the engine reads.
    virtual int ExportBitDepth() const { return 16; }
    virtual unsigned PitchBendRange() const { return 12; }
    virtual int SamplingBitDepth() const { return 16; }

    // The metronome's click; false when there is none. By default the current store's.
    virtual bool MetronomeClickFile(ASampleFile& file) const;

    // A long sample operation shows its progress, driven by float messages of the given id
    // (0 to 1; 1 ends it); the callback is told when it ends and whether it was cancelled.
    virtual void ShowProgress(const std::string& title, BroadcastMessageId progressMessage, ProgressEnded ended,
                              void* first, void* second, bool cancelAllowed)
    {
        (void)title;
        (void)progressMessage;
        (void)ended;
        (void)first;
        (void)second;
        (void)cancelAllowed;
    }
};
