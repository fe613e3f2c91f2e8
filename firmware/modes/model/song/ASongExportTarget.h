#pragma once

#include "firmware/core/framework/AExportTarget.h"

#include <functional>

class APattern;
class ASong;

// The export target of a song: solo changes on every entry's pattern, play and stop on the
// firmware's current transport with the song as its media.
class ASongExportTarget : public AExportTarget
{
public:
    // The function answers the song of the moment (null when there is none).
    explicit ASongExportTarget(std::function<ASong*()> song);

    ATransportMedia* Media() override;
    AHardwareFile ObjectFile() override;
    // Loads the entries' patterns first: an entry not loaded yet may hold events.
    bool ObjectIsEmpty() override;
    float LengthInFrames() override;
    void SetTerminateExportOnLoop(bool terminate) override;
    void LoadMediaSamples() override;
    void SoloTrack(int track, bool solo) override;
    void UnsoloAllNotes() override;
    void SoloNote(int track, int note, bool solo) override;
    // Read without the song's entry lock, which the render's playback step needs.
    long PlayedTicks() override;

protected:
    ASong* CurrentSong() const;
    // Calls the function on the pattern of every loaded entry that is not the end entry, under
    // the entry lock; stops at the first true answer and returns it.
    bool AnyPattern(const std::function<bool(APattern&)>& f) const;

private:
    std::function<ASong*()> fSong;
};
