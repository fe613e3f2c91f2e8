#pragma once

#include "engine/core/facade/AEngineHost.h"

class ATransport;

// The firmware's answers to the engine: the current mode's transport, the system settings
// and the LCD's progress dialog. AFirmware installs it while it lives.
class AFirmwareEngineHost : public AEngineHost
{
public:
    // The one instance AFirmware installs.
    static AFirmwareEngineHost& Instance();

    void BeatClockTick(AVozozuzuClock::BeatType beat) override;
    void BeatQueueing(int tick) override;
    bool TryHoldMedia() override;
    void ReleaseMedia() override;
    int ExportBitDepth() const override;
    unsigned PitchBendRange() const override;
    int SamplingBitDepth() const override;
    void ShowProgress(const std::string& title, BroadcastMessageId progressMessage, ProgressEnded ended, void* first,
                      void* second, bool cancelAllowed) override;

private:
    // The transport a hold was taken on; the audio thread alone uses it.
    ATransport* fHeldTransport = nullptr;
};
