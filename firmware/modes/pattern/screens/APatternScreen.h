#pragma once

#include "firmware/lcd/screens/ASelectableFieldsScreen.h"
#include "firmware/lcd/widgets/AScreenHeaderMixin.h"
#include "firmware/lcd/display/ASize.h"

#include <string>

class ADisplay;
class AFilesystem;
class AScreenText;

// The base of pattern mode's full-display screens (edit, audition, step edit): the header bar
// and the one interface through which pattern mode shows the pattern name, bank, tempo, track,
// kit and position and selects the editable fields, whichever screen is on top. The texts arrive
// formatted; a screen shows what it has room for and ignores the rest.
//
// Threads: everything runs on the firmware thread except SetBarAndBeat, which the beat message
// also calls on the port-timer thread; the screens change those texts under the drawing lock
// (ADrawingLock), so they never overlap the LCD paint.
class APatternScreen : public ASelectableFieldsScreen, public AScreenHeaderMixin
{
public:
    enum TrackType
    {
        kKitTrack = 0,
        kInstrumentTrack = 1,
        kExternalTrack = 2
    };

    // Size of the small totals texts of the bar and beat clock.
    static const ASize kBeatClockTotalsSize;

    APatternScreen();
    ~APatternScreen() override;

    virtual void SetPatternName(const std::string& name) = 0;
    virtual void SetBank(const std::string& bank) = 0;
    // The flag (following an external clock) is shown by no pattern screen.
    virtual void SetTempo(const std::string& tempo, bool external) = 0;
    virtual void SetTrackInfo(const std::string& track, const std::string& kit, bool kitFound, TrackType type,
                              const AFilesystem& filesystem) = 0;
    virtual void SetTrackType(TrackType type) = 0;
    virtual void SetBarAndBeat(const std::string& bar, const std::string& beat) = 0;
    virtual void SetBarAndBeatTotals(const std::string& bars, const std::string& beats) = 0;
    virtual void SelectPattern(bool on) = 0;
    virtual void SelectTrack(bool on) = 0;
    virtual void SelectKit(bool on) = 0;
    virtual void SelectTempo(bool on) = 0;
    virtual void SelectTrackType(bool on) = 0;

    // Turns the two framed labels side by side into tabs opening onto the boxes below: their
    // outer left, outer right and bottom lines are drawn over in the bar label's erase colour.
    static void FixBeatClockLabelFrames(AScreenText& barLabel, AScreenText& beatLabel, ADisplay& display);

protected:
    // Gives the text a widget identifier; it is dragable exactly when it has one.
    static void SetFieldIdentifier(AScreenText& field, int32_t identifier);
    // The kit name, white when the kit was found and red when not.
    static void ShowKitName(AScreenText& field, const std::string& kit, bool kitFound);
    // The appearance most texts of these screens share.
    static void Style(AScreenWidget& widget, bool erase, DisplayColors eraseColor, DisplayColors textColor,
                      bool look3d, int textHeight);
};
