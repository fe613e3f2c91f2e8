/*
 * Lays out the pattern edit screen on top of the clock screen shared through APatternClockScreen.
 * Below the header sit two label strips: the track label holds the track number, and the tempo
 * label is followed by the tempo value. The constructor puts the five selectable fields in the
 * selection group and the visible widgets, each styled as it is added, in the draw group.
 * SetTrackInfo fills the track number, type label and kit. Each Select and identifier call passes
 * one field to the base's SelectField or SetFieldIdentifier.
 */
#include "firmware/modes/pattern/screens/AEditPatternScreen.h"

#include "firmware/lcd/display/ADisplay.h"

#include <cmath>

namespace
{
    constexpr int kHeader = AScreenHeaderMixin::kHeaderHeight;
    // These values are computed from DisplaySize when statics are initialised, not when the screen
    // is built.
    const int kWidth = ADisplay::DisplaySize().fWidth;
    const int kHalf = kWidth / 2;
    // The name leaves room for the mode icon: one and a half header heights, rounded.
    const int kNameWidth = (kWidth - 80) - static_cast<int>(std::lround(1.5 * kHeader));

    const ARect kTrackLabel(0, kHeader, kHalf, 30);
    // The tempo label starts one pixel right of the track label's right edge. The tempo value then
    // runs from the tempo label's right edge to the display edge.
    const ARect kTempoLabel(kTrackLabel.Right() + 1, kHeader, 50, 30);

    APatternClockScreen::Layout EditLayout()
    {
        // The pattern name sits inside the header band, starting at x 80, left-justified.
        return {ARect(80, 0, kNameWidth, kHeader), kJustifyLeft, kTrackLabel.Bottom(), 36, 28, 26, 59, 126, 4};
    }
}

AEditPatternScreen::AEditPatternScreen()
    : APatternClockScreen(EditLayout()),
      fTrackLabel(kTrackLabel, " Track", kJustifyLeft, this),
      fTrackNumber(ARect(64, kTrackLabel.Top() + 1, 37, kTrackLabel.Height() - 2), "16", kJustifyHorizontallyCentred,
                   &fTrackLabel),
      fTempoLabel(kTempoLabel, " BPM", kJustifyLeft, this),
      fTempo(ARect(kTempoLabel.Right(), kHeader, kWidth - kTempoLabel.Right(), kTempoLabel.Height()), "120.00",
             kJustifyHorizontallyCentred, this)
{
    fHeader.ShowLocation(false);
    // Only these five widgets can be selected; the labels can not.
    for (AScreenWidget* field : {static_cast<AScreenWidget*>(&fPatternName), static_cast<AScreenWidget*>(&fTrackNumber),
                                 static_cast<AScreenWidget*>(&fTempo), static_cast<AScreenWidget*>(&fTrackTypeLabel),
                                 static_cast<AScreenWidget*>(&fKitName)})
        fSelectionGroup.AddWidget(field);
    fDrawGroup.AddWidget(&fHeader);
    SetTitle(" EDIT");
    SetHeaderModeIcon(AScreenHeader::kPatternModeIconId);

    fDrawGroup.AddWidget(&fPatternName);
    // The pattern name erases in the header's own colour, so it blends into the header band.
    Style(fPatternName, true, fHeader.EraseColor(), kDisplayColorWhite, false, 20);
    fDrawGroup.AddWidget(&fTrackLabel);
    Style(fTrackLabel, true, kDisplayColorDeepBlue, kDisplayColorSilver, true, 20);
    fDrawGroup.AddWidget(&fTrackNumber);
    Style(fTrackNumber, true, kDisplayColorBlack, kDisplayColorWhite, false, 20);
    fDrawGroup.AddWidget(&fTempoLabel);
    Style(fTempoLabel, true, kDisplayColorDeepBlue, kDisplayColorSilver, true, 20);
    fDrawGroup.AddWidget(&fTempo);
    Style(fTempo, true, kDisplayColorDeepBlue, kDisplayColorWhite, true, 32);
    DrawKitRowAndClock(58);
}

AEditPatternScreen::~AEditPatternScreen() = default;

void AEditPatternScreen::SetTempo(const std::string& tempo, bool)
{
    fTempo.SetText(tempo);
}

void AEditPatternScreen::SetTrackInfo(const std::string& track, const std::string& kit, bool kitFound, TrackType type,
                                      const AFilesystem& filesystem)
{
    // The type label and kit are refreshed along with the track number, so switching tracks
    // updates all three at once.
    fTrackNumber.SetText(track);
    SetTrackType(type);
    ShowKit(kit, kitFound, filesystem);
}

void AEditPatternScreen::SetTrackType(TrackType type)
{
    switch (type)
    {
    case kKitTrack:
        fTrackTypeLabel.SetText("Kit");
        break;
    case kInstrumentTrack:
        fTrackTypeLabel.SetText("Inst");
        break;
    case kExternalTrack:
        fTrackTypeLabel.SetText("Ext");
        break;
    }
}

void AEditPatternScreen::SelectTrack(bool on)
{
    // Selection goes through the base's SelectField, which handles each of the five fields the
    // same way.
    SelectField(fTrackNumber, on);
}

void AEditPatternScreen::SelectKit(bool on)
{
    SelectField(fKitName, on);
}

void AEditPatternScreen::SelectTempo(bool on)
{
    SelectField(fTempo, on);
}

void AEditPatternScreen::SelectTrackType(bool on)
{
    SelectField(fTrackTypeLabel, on);
}

void AEditPatternScreen::SetPatternNameIdentifier(int32_t identifier)
{
    // Each identifier setter tags exactly one field through the base's SetFieldIdentifier.
    SetFieldIdentifier(fPatternName, identifier);
}

void AEditPatternScreen::SetTrackNameIdentifier(int32_t identifier)
{
    SetFieldIdentifier(fTrackNumber, identifier);
}

void AEditPatternScreen::SetTempoIdentifier(int32_t identifier)
{
    SetFieldIdentifier(fTempo, identifier);
}

void AEditPatternScreen::SetTrackTypeIdentifier(int32_t identifier)
{
    SetFieldIdentifier(fTrackTypeLabel, identifier);
}

void AEditPatternScreen::SetKitNameIdentifier(int32_t identifier)
{
    SetFieldIdentifier(fKitName, identifier);
}
