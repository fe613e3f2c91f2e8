/*
 * Builds the trim screen's widgets at fixed rectangles, styles them, and draws them in a fixed
 * order between PreDraw and PostDraw. The wave display is the one widget that takes control
 * listeners. Selection is kept exclusive: choosing a soft key deselects the name, and selecting
 * the name clears the soft-key selection.
 */
#include "firmware/modes/sample/screens/ATrimSampleScreen.h"

#include "firmware/lcd/display/ADisplay.h"

// Rectangles read as x, y, width, height: the length row is label 0 plus 50 and value 50 plus 450,
// ending at 500, as does the end time at 193 plus 307.
ATrimSampleScreen::ATrimSampleScreen()
    : fSampleName(ARect(80, 0, 376, 29), "no sample", kJustifyLeft, this),
      fLengthBackground(ARect(0, 29, 500, 35), this, kDisplayColorBlack),
      fLengthLabel(ARect(0, 29, 50, 35), " Length", kJustifyLeft, this),
      fLength(ARect(50, 29, 450, 35), "0:00:00.00", kJustifyLeft, this),
      fWaveDisplay(ARect(0, 64, 500, 85), this),
      fStartLabel(ARect(0, 149, 35, 32), " Start", kJustifyHorizontallyCentred, this),
      fStart(ARect(36, 149, 120, 32), "0:00:00.00", kJustifyHorizontallyCentred, this),
      fEndLabel(ARect(157, 149, 35, 32), " End", kJustifyHorizontallyCentred, this),
      fEnd(ARect(193, 149, 307, 32), "   0:00:00.00", kJustifyLeft, this)
{
    fHeader.ShowLocation(false);
    SetTitle(" TRIM");
    SetHeaderModeIcon(AScreenHeader::kSampleModeIconId);
    Style(fSampleName, 18, kDisplayColorWhite, true, kDisplayColorBlack, false);
    Style(fLengthLabel, 14, kDisplayColorSilver, true, kDisplayColorDeepBlue, true);
    Style(fLength, 24, kDisplayColorWhite, true, kDisplayColorDeepBlue, true);
    // The wave display is styled call by call, since the Style helpers take only text and
    // rectangle widgets.
    fWaveDisplay.SetErase(true);
    fWaveDisplay.SetEraseColor(kDisplayColorSteelBlue);
    fWaveDisplay.SetHas3dLook(true);
    Style(fStartLabel, 14, kDisplayColorSilver, true, kDisplayColorDeepBlue, true);
    Style(fStart, 18, kDisplayColorWhite, true, kDisplayColorDeepBlue, true);
    Style(fEndLabel, 14, kDisplayColorSilver, true, kDisplayColorDeepBlue, true);
    Style(fEnd, 18, kDisplayColorWhite, true, kDisplayColorDeepBlue, true);
}

ATrimSampleScreen::~ATrimSampleScreen() = default;

void ATrimSampleScreen::AddControlListener(AScreenControlListener* listener)
{
    fWaveDisplay.AddListener(listener);
}

void ATrimSampleScreen::Display(ADisplay& display)
{
    PreDraw(display);
    fHeader.Draw(display);
    fSampleName.Draw(display);
    fLengthLabel.Draw(display);
    fLength.Draw(display);
    fWaveDisplay.Draw(display);
    fStartLabel.Draw(display);
    fStart.Draw(display);
    fEndLabel.Draw(display);
    fEnd.Draw(display);
    PostDraw(display);
}

void ATrimSampleScreen::SelectFButton(FButtonIndex index)
{
    // A key index of 0 or more deselects the name and clears the old key before the new one is
    // chosen; -1 only clears.
    if (index >= 0)
    {
        fSampleName.Select(false);
        AScreen::SelectFButton(FButtonIndex(-1));
    }
    AScreen::SelectFButton(index);
}

void ATrimSampleScreen::SelectSample(bool on)
{
    // This goes through this class's SelectFButton, which for -1 skips the name step because -1 is
    // below 0.
    if (on)
        SelectFButton(FButtonIndex(-1));
    fSampleName.Select(on);
}

void ATrimSampleScreen::SetViewMode(int mode)
{
    // Mode 1 picks the preview; any other value, such as 0 or 2, gives the full display.
    fWaveDisplay.SetDisplayMode(mode == 1 ? AWaveDisplay::kPreviewDisplay : AWaveDisplay::kFullDisplay);
}

void ATrimSampleScreen::SetTrimPoints(const std::string& start, const std::string& end)
{
    fStart.SetText(start);
    // The three leading spaces match the constructor's default end text, keeping the same indent
    // in this left-justified field; the centred start field takes its text as is.
    fEnd.SetText("   " + end);
}
