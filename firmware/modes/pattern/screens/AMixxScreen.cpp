/*
 * Builds the mixer screen for one track. The header shows the kit name. Below it sit a track
 * number box and a horizontal pan gauge between Left and Right labels. Further down, a panel holds
 * one labelled vertical gauge per column: level, three sends and two filter parameters. All
 * visible widgets are created in the constructor and drawn through one widget group, and Display
 * adds black dividers between the columns. Value setters clamp into the gauges' 0 to 1 range,
 * identifier setters tag the gauges for the controls they report, and selecting the track number
 * and selecting a soft key exclude each other.
 */
#include "firmware/modes/pattern/screens/AMixxScreen.h"

#include "firmware/lcd/display/ADisplay.h"
#include "firmware/modes/model/pattern/AMixx.h"

#include <algorithm>

namespace
{
    constexpr int kHeader = AScreenHeaderMixin::kHeaderHeight;
    const int kWidth = ADisplay::DisplaySize().fWidth;
    const ASize kGaugeSize(33, 86);
    const ASize kGaugeLabelSize(52, 20);
    constexpr int kColumnWidth = 54;
    // Centres the 33-pixel gauge in a 54-pixel column: (54 − 33) / 2 = 10 by integer division.
    const int kGaugeOffset = (kColumnWidth - 33) / 2;

    const ARect kTrackLabel(0, kHeader, 106, 36);
    // The pan strip fills the row from one pixel right of the track label to the display edge.
    const ARect kPanStrip(kTrackLabel.Right() + 1, kHeader, kWidth - (kTrackLabel.Right() + 1), kTrackLabel.Height());
    // Inside the strip the Left label starts 50 pixels in, the gauge follows one pixel after it
    // inset two pixels top and bottom, and the Right label follows the gauge.
    const ARect kPanLeft(kPanStrip.Left() + 50, kPanStrip.Top() + 1, 28, kPanStrip.Height() - 2);
    const ARect kPanGauge(kPanLeft.Right() + 1, kPanLeft.Top() + 2, 86, kPanLeft.Height() - 4);
    const ARect kPanRight(kPanGauge.Right() + 1, kPanGauge.Top(), 40, kPanGauge.Height());
    const ARect kPanel(0, kTrackLabel.Bottom(), kWidth, 114);

    const char* const kColumnNames[AMixxScreen::kColumnCount] = {"Vol", "Freak", "Delay", "Verb", "1", "2"};
}

AMixxScreen::AMixxScreen()
    : AScreen(),
      AScreenHeaderMixin(Size().fWidth, this),
      fKitName(ARect(88, 0, kWidth - 86 - static_cast<int>(kHeader * 1.5), kHeader), "no pattern", this),
      fTrackLabel(kTrackLabel, " Track", this),
      fTrackNumber(ARect(kTrackLabel.Right() - kTrackLabel.Height() - 11, kTrackLabel.Top() + 3,
                         kTrackLabel.Height() - 5, kTrackLabel.Height() - 6),
                   "16", kJustifyHorizontallyCentred, &fTrackLabel),
      fPanStrip(kPanStrip, " Pan", this),
      fPanLeftLabel(kPanLeft, "Left", this),
      fPanGauge(kPanGauge, true, this),
      fPanRightLabel(kPanRight, "Right", this),
      fGaugePanel(kPanel, this, kDisplayColorSteelBlue)
{
    for (int i = 0; i < kColumnCount; ++i)
    {
        // Column i has its label at x 54·i + 1 on the panel's top edge, and its gauge at 54·i + 10
        // starting one pixel below the label. For column 2 that is a label at x 109 and a gauge at
        // x 118.
        fLabels[i].reset(new AScreenText(ARect(APoint(kColumnWidth * i + 1, kPanel.Top() + 1), kGaugeLabelSize),
                                         kColumnNames[i], kJustifyHorizontallyCentred, &fGaugePanel));
        const ARect& label = fLabels[i]->Bounds();
        fGauges[i].reset(new AScreenGauge(ARect(APoint(kColumnWidth * i + kGaugeOffset, label.Bottom() + 1), kGaugeSize),
                                          true, &fGaugePanel));
    }

    // This group holds only the track number, so selecting through it turns just that field on or
    // off.
    fTrackNumberGroup.AddWidget(&fTrackNumber);
    // The hidden pan strip stays out of the drawing: the group would draw it regardless.
    for (AScreenWidget* widget : {static_cast<AScreenWidget*>(&fHeader), static_cast<AScreenWidget*>(&fKitName),
                                  static_cast<AScreenWidget*>(&fTrackLabel), static_cast<AScreenWidget*>(&fTrackNumber),
                                  static_cast<AScreenWidget*>(&fPanLeftLabel),
                                  static_cast<AScreenWidget*>(&fPanGauge), static_cast<AScreenWidget*>(&fPanRightLabel),
                                  static_cast<AScreenWidget*>(&fGaugePanel)})
        fWidgets.AddWidget(widget);
    for (auto& gauge : fGauges)
        fWidgets.AddWidget(gauge.get());
    for (auto& label : fLabels)
        fWidgets.AddWidget(label.get());
    SetHeaderModeIcon(AScreenHeader::kPatternModeIconId);

    fKitName.SetErase(true);
    fKitName.SetEraseColor(fHeader.EraseColor());
    fKitName.SetTextColor(kDisplayColorWhite);
    fKitName.SetTextSizeInPixels(20);

    fTrackLabel.SetErase(true);
    fTrackLabel.SetEraseColor(kDisplayColorDeepBlue);
    fTrackLabel.SetHas3dLook(true);
    fTrackLabel.SetTextColor(kDisplayColorSilver);
    fTrackLabel.SetTextSizeInPixels(16);

    fTrackNumber.SetErase(true);
    fTrackNumber.SetEraseColor(kDisplayColorBlack);
    fTrackNumber.SetTextColor(kDisplayColorWhite);
    fTrackNumber.SetTextSizeInPixels(20);
    fTrackNumber.SetDragable(true);

    fPanStrip.SetErase(true);
    fPanStrip.SetEraseColor(kDisplayColorDeepBlue);
    fPanStrip.SetHas3dLook(true);
    fPanStrip.SetTextColor(kDisplayColorWhite);
    fPanStrip.SetTextSizeInPixels(18);

    for (AScreenText* label : {&fPanLeftLabel, &fPanRightLabel})
    {
        label->SetTextColor(kDisplayColorSilver);
        label->SetTextSizeInPixels(14);
    }

    fPanGauge.SetOrientation(AScreenGauge::kHorizontal);
    fPanGauge.Frame(true, 1);
    fPanGauge.SetFrameColor(kDisplayColorSlateBlue);
    fPanGauge.FillFromCenter(true);
    fPanGauge.DoDrawThumb(true);

    for (int i = 0; i < kColumnCount; ++i)
    {
        fLabels[i]->SetTextColor(kDisplayColorWhite);
        fLabels[i]->SetTextSizeInPixels(16);
        // Labels from the first filter parameter column onwards erase their background in the
        // panel's colour. SetFilterParamLabels rewrites the filter labels' text.
        if (i >= kFilterParamOneColumn)
        {
            fLabels[i]->SetErase(true);
            fLabels[i]->SetEraseColor(fGaugePanel.EraseColor());
        }
        fGauges[i]->SetOrientation(AScreenGauge::kVertical);
        fGauges[i]->Frame(true, 1);
        fGauges[i]->SetFrameColor(kDisplayColorSlateBlue);
        fGauges[i]->DoDrawThumb(true);
    }
    // The pan strip is created but hidden, and it is also left out of fWidgets.
    fPanStrip.SetVisible(false);
}

AMixxScreen::~AMixxScreen()
{
    // The gauges are released before the labels, each through its owning pointer.
    for (auto& gauge : fGauges)
        gauge.reset();
    for (auto& label : fLabels)
        label.reset();
}

void AMixxScreen::Display(ADisplay& display)
{
    PreDraw(display);
    fWidgets.Draw(display);
    // The display state is saved before the divider colour is set and restored afterwards, so
    // PostDraw draws with the state the widgets left.
    const ADisplayState saved = display.State();
    display.SetColor(kDisplayColorBlack);
    const ARect& panel = fGaugePanel.Bounds();
    // The dividers run from the panel's top to its bottom at x 54, 108, and so on up to 54 ×
    // kColumnCount, on the right edge of each column.
    for (int i = 1; i <= kColumnCount; ++i)
    {
        display.MoveTo(APoint(kColumnWidth * i, panel.Top()));
        display.LineTo(APoint(kColumnWidth * i, panel.Bottom()));
    }
    display.SetState(saved);
    PostDraw(display);
}

void AMixxScreen::SelectFButton(FButtonIndex index)
{
    // For a real key, the current soft-key selection is cleared first with index −1, which does
    // not recurse again because −1 fails the test. The track number is deselected too, so at most
    // one of them stays selected. AScreen then applies the index, including −1.
    if (index >= 0)
    {
        SelectFButton(static_cast<FButtonIndex>(-1));
        fTrackNumberGroup.SelectWidget(nullptr);
    }
    AScreen::SelectFButton(index);
}

void AMixxScreen::SetGauge(AScreenGauge& gauge, float value)
{
    // Out-of-range values are clamped rather than rejected: 1.3 shows as 1 and −0.2 as 0.
    gauge.SetValue(std::clamp(value, 0.0f, 1.0f));
}

void AMixxScreen::SetTrackLevel(float level)
{
    SetGauge(*fGauges[kLevelColumn], level);
}

void AMixxScreen::SetFreakSend(float send)
{
    SetGauge(*fGauges[kFreakColumn], send);
}

void AMixxScreen::SetDelaySend(float send)
{
    SetGauge(*fGauges[kDelayColumn], send);
}

void AMixxScreen::SetVerbSend(float send)
{
    SetGauge(*fGauges[kVerbColumn], send);
}

void AMixxScreen::SetFilterParamOneValue(float value)
{
    SetGauge(*fGauges[kFilterParamOneColumn], value);
}

void AMixxScreen::SetFilterParamTwoValue(float value)
{
    SetGauge(*fGauges[kFilterParamTwoColumn], value);
}

void AMixxScreen::SetTrackPan(float pan)
{
    // Maps a pan from −MaxPan to MaxPan onto 0 to 1, with centre 0 at 0.5. If MaxPan were 64, a
    // pan of 32 would give (32 + 64) / 128 = 0.75.
    const float maximum = static_cast<float>(AMixx::MaxPan());
    SetGauge(fPanGauge, (pan + maximum) / (2.0f * maximum));
}

void AMixxScreen::SetTrackIdIdentifier(int32_t identifier)
{
    fTrackNumber.SetIdentifier(identifier);
}

void AMixxScreen::SetTrackLevelIdentifier(int32_t identifier)
{
    fGauges[kLevelColumn]->SetIdentifier(identifier);
}

namespace
{
    // Gives the gauge both the control's name string and its numeric identifier.
    void Identify(AScreenGauge& gauge, const std::string& name, int32_t identifier)
    {
        gauge.SetControlIdentifierString(name);
        gauge.SetIdentifier(identifier);
    }
}

void AMixxScreen::SetPanIdentifierString(const std::string& name, int32_t identifier)
{
    Identify(fPanGauge, name, identifier);
}

void AMixxScreen::SetVolumeIdentifierString(const std::string& name, int32_t identifier)
{
    Identify(*fGauges[kLevelColumn], name, identifier);
}

void AMixxScreen::SetFreakIdentifierString(const std::string& name, int32_t identifier)
{
    Identify(*fGauges[kFreakColumn], name, identifier);
}

void AMixxScreen::SetDelayIdentifierString(const std::string& name, int32_t identifier)
{
    Identify(*fGauges[kDelayColumn], name, identifier);
}

void AMixxScreen::SetVerbIdentifierString(const std::string& name, int32_t identifier)
{
    Identify(*fGauges[kVerbColumn], name, identifier);
}

void AMixxScreen::SetFilterParam1IdentifierString(const std::string& name, int32_t identifier)
{
    Identify(*fGauges[kFilterParamOneColumn], name, identifier);
}

void AMixxScreen::SetFilterParam2IdentifierString(const std::string& name, int32_t identifier)
{
    Identify(*fGauges[kFilterParamTwoColumn], name, identifier);
}

void AMixxScreen::SetTrackInfo(const std::string& track, const std::string& kitName)
{
    fKitName.SetText(kitName);
    fTrackNumber.SetText(track);
}

// The two filter labels and the matching gauges' control identifier strings get the same names.
// The gauges' numeric identifiers are left unchanged.
void AMixxScreen::SetFilterParamLabels(const std::string& first, const std::string& second)
{
    fLabels[kFilterParamOneColumn]->SetText(first);
    fLabels[kFilterParamTwoColumn]->SetText(second);
    fGauges[kFilterParamOneColumn]->SetControlIdentifierString(first);
    fGauges[kFilterParamTwoColumn]->SetControlIdentifierString(second);
}

void AMixxScreen::SelectTrackId(bool on)
{
    // Turning on clears any soft-key selection first. Turning off only deselects the field,
    // leaving the soft keys as they are.
    if (on)
    {
        SelectFButton(static_cast<FButtonIndex>(-1));
        fTrackNumberGroup.SelectWidget(&fTrackNumber);
    }
    else
    {
        fTrackNumber.Select(false);
    }
}

void AMixxScreen::AddControlListener(AScreenControlListener* listener)
{
    // The one listener is attached to the pan gauge and to every column gauge.
    fPanGauge.AddListener(listener);
    for (auto& gauge : fGauges)
        gauge->AddListener(listener);
}
