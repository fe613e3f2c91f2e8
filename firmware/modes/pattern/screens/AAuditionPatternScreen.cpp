/*
 * Builds the audition screen on the pattern clock screen's shared layout. The pattern name is its
 * one selectable field and is drawn large and centred. Of the track details only the kit is shown.
 * The tempo, track type and selection calls do nothing.
 */
#include "firmware/modes/pattern/screens/AAuditionPatternScreen.h"

#include "firmware/lcd/display/ADisplay.h"

namespace
{
    // The name box spans the full display width, directly below the header and 45 pixels tall. The
    // kit row starts at its bottom edge.
    APatternClockScreen::Layout AuditionLayout()
    {
        const int header = AScreenHeaderMixin::kHeaderHeight;
        const ARect name(0, header, ADisplay::DisplaySize().fWidth, 45);
        return {name, kJustifyHorizontallyCentred, name.Bottom(), 24, 23, 24, 84, 122, 2};
    }
}

AAuditionPatternScreen::AAuditionPatternScreen() : APatternClockScreen(AuditionLayout())
{
    SetFButtonsLabelOnly(true);
    fSelectionGroup.AddWidget(&fPatternName);
    fDrawGroup.AddWidget(&fHeader);
    SetTitle(" AUDITION PATTERN");
    SetHeaderModeIcon(AScreenHeader::kPatternModeIconId);

    fDrawGroup.AddWidget(&fPatternName);
    Style(fPatternName, true, kDisplayColorDeepBlue, kDisplayColorWhite, true, 28);
    DrawKitRowAndClock(60);
}

AAuditionPatternScreen::~AAuditionPatternScreen() = default;

void AAuditionPatternScreen::SetTempo(const std::string&, bool)
{
}

void AAuditionPatternScreen::SetTrackInfo(const std::string&, const std::string& kit, bool kitFound, TrackType,
                                          const AFilesystem& filesystem)
{
    // The track name and type are ignored; only the kit row changes.
    ShowKit(kit, kitFound, filesystem);
}

void AAuditionPatternScreen::SetTrackType(TrackType)
{
}

void AAuditionPatternScreen::SelectTrack(bool)
{
}

void AAuditionPatternScreen::SelectKit(bool)
{
}

void AAuditionPatternScreen::SelectTempo(bool)
{
}

void AAuditionPatternScreen::SelectTrackType(bool)
{
}
