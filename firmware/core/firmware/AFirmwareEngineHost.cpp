/*
 * Answers the engine's callbacks for the firmware. Beat ticks and queueing go to whichever
 * transport currently plays, if any. A media hold is taken on that transport and remembered, so
 * ReleaseMedia releases the same transport even if the current one has changed in between. Bit
 * depths and pitch-bend range come from the system settings.
 */
#include "firmware/core/firmware/AFirmwareEngineHost.h"

#include "firmware/core/firmware/AFirmware.h"
#include "firmware/lcd/screens/AProgressScreen.h"
#include "firmware/midi/ATransport.h"
#include "firmware/modes/system/ASystemSettings.h"

// A function-local static: built on the first call, then shared by every later one.
AFirmwareEngineHost& AFirmwareEngineHost::Instance()
{
    static AFirmwareEngineHost host;
    return host;
}

void AFirmwareEngineHost::BeatClockTick(AVozozuzuClock::BeatType beat)
{
    if (ATransport* transport = AFirmware::GetCurrentTransport())
        transport->BeatClockTick(beat);
}

void AFirmwareEngineHost::BeatQueueing(int tick)
{
    if (ATransport* transport = AFirmware::GetCurrentTransport())
        transport->BeatQueueing(tick);
}

bool AFirmwareEngineHost::TryHoldMedia()
{
    ATransport* transport = AFirmware::GetCurrentTransport();
    // With no current transport the hold still succeeds and records null, so the matching
    // ReleaseMedia does nothing.
    if (transport != nullptr && !transport->TryHoldMedia())
        return false;
    fHeldTransport = transport;
    return true;
}

void AFirmwareEngineHost::ReleaseMedia()
{
    // The transport outlives the cycle: its destructor waits for the engine lock.
    if (fHeldTransport != nullptr)
        fHeldTransport->ReleaseMedia();
    fHeldTransport = nullptr;
}

int AFirmwareEngineHost::ExportBitDepth() const
{
    const ASystemSettings* settings = AFirmware::SystemSettingsSingleton();
    // The settings singleton is null before initialisation and after clean-up, so the engine
    // host's own default answers then.
    return settings != nullptr ? settings->ExportBitDepth() : AEngineHost::ExportBitDepth();
}

unsigned AFirmwareEngineHost::PitchBendRange() const
{
    const ASystemSettings* settings = AFirmware::SystemSettingsSingleton();
    return settings != nullptr ? settings->PitchBendRange() : AEngineHost::PitchBendRange();
}

int AFirmwareEngineHost::SamplingBitDepth() const
{
    const ASystemSettings* settings = AFirmware::SystemSettingsSingleton();
    return settings != nullptr ? settings->SamplingBitDepth() : AEngineHost::SamplingBitDepth();
}

void AFirmwareEngineHost::ShowProgress(const std::string& title, BroadcastMessageId progressMessage,
                                       ProgressEnded ended, void* first, void* second, bool cancelAllowed)
{
    // The flag before cancelAllowed is always passed as false.
    AProgressScreen::Progress(title, progressMessage, ended, first, second, false, cancelAllowed);
}
