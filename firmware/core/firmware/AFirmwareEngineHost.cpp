#include "firmware/core/firmware/AFirmwareEngineHost.h"

#include "firmware/core/firmware/AFirmware.h"
#include "firmware/lcd/screens/AProgressScreen.h"
#include "firmware/midi/ATransport.h"
#include "firmware/modes/system/ASystemSettings.h"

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

int AFirmwareEngineHost::ExportBitDepth() const
{
    const ASystemSettings* settings = AFirmware::SystemSettingsSingleton();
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
    AProgressScreen::Progress(title, progressMessage, ended, first, second, false, cancelAllowed);
}
