#pragma once

#include "firmware/modes/pattern/screens/APatternClockScreen.h"

// Pattern mode's edit screen, " EDIT": the pattern name over the header, the current track and
// the tempo, the current track's kit with its store's icon and the track type, the bank, and a
// large bar and beat clock with the pattern's length and beats per bar. Five fields can be
// selected (pattern name, track, tempo, track type, kit), one at a time.
class AEditPatternScreen : public APatternClockScreen
{
public:
    AEditPatternScreen();
    ~AEditPatternScreen() override;

    void SetTempo(const std::string& tempo, bool external) override;
    void SetTrackInfo(const std::string& track, const std::string& kit, bool kitFound, TrackType type,
                      const AFilesystem& filesystem) override;
    // "Kit", "Inst" or "Ext"; any other value keeps the label.
    void SetTrackType(TrackType type) override;
    void SelectTrack(bool on) override;
    void SelectKit(bool on) override;
    void SelectTempo(bool on) override;
    void SelectTrackType(bool on) override;

    // The identifier an LCD click on the field reports; a field is dragable when it has one.
    void SetPatternNameIdentifier(int32_t identifier);
    void SetTrackNameIdentifier(int32_t identifier);
    void SetTempoIdentifier(int32_t identifier);
    void SetTrackTypeIdentifier(int32_t identifier);
    void SetKitNameIdentifier(int32_t identifier);

    const AScreenText& TrackLabel() const { return fTrackLabel; }
    const AScreenText& TrackNumber() const { return fTrackNumber; }
    const AScreenText& TempoLabel() const { return fTempoLabel; }
    const AScreenText& Tempo() const { return fTempo; }

private:
    AScreenText fTrackLabel;
    AScreenText fTrackNumber;
    AScreenText fTempoLabel;
    AScreenText fTempo;
};
