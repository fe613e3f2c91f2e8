#pragma once

#include "firmware/core/framework/AExportTarget.h"

#include <functional>

class APattern;

// The export target of a pattern: solo changes on the pattern itself, play and stop on the
// firmware's current transport with the pattern as its media.
class APatternExportTarget : public AExportTarget
{
public:
    // The function answers the pattern of the moment (null when there is none).
    explicit APatternExportTarget(std::function<APattern*()> pattern);

    ATransportMedia* Media() override;
    AHardwareFile ObjectFile() override;
    bool ObjectIsEmpty() override;
    float LengthInFrames() override;
    void SetTerminateExportOnLoop(bool terminate) override;
    void LoadMediaSamples() override;
    void SoloTrack(int track, bool solo) override;
    void UnsoloAllNotes() override;
    void SoloNote(int track, int note, bool solo) override;

private:
    std::function<APattern*()> fPattern;
};
