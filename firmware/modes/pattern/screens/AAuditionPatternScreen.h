#pragma once

#include "firmware/modes/pattern/screens/APatternClockScreen.h"

// Pattern mode's playing screen, " AUDITION PATTERN": the pattern name large across the display,
// the current track's kit with its store's icon, the bank, and the bar and beat clock, over
// label-only soft keys. Only the pattern name can be selected; the operations it has nothing to
// show for do nothing.
class AAuditionPatternScreen : public APatternClockScreen
{
public:
    AAuditionPatternScreen();
    ~AAuditionPatternScreen() override;

    void SetTempo(const std::string& tempo, bool external) override;
    // The kit name (white when found, red when not) and the store's icon.
    void SetTrackInfo(const std::string& track, const std::string& kit, bool kitFound, TrackType type,
                      const AFilesystem& filesystem) override;
    void SetTrackType(TrackType type) override;
    void SelectTrack(bool on) override;
    void SelectKit(bool on) override;
    void SelectTempo(bool on) override;
    void SelectTrackType(bool on) override;
};
