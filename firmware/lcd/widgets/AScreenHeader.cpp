/*
 * Builds the header's child widgets from one rectangle, styles them, and subscribes to
 * battery-level messages. The four status indicators share one slot left of the mode icon, and
 * Draw shows them in order of precedence. Battery reports go from ListenerMessage to
 * ShowBatteryWarning, which picks an icon and may arm the firmware timer; PortTimerFired then
 * clears the icon. The location selector and the title join one AWidgetGroup, through which they
 * are selected.
 */
#include "firmware/lcd/widgets/AScreenHeader.h"

#include "base/messages/ABroadcaster.h"
#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/midi/APortTimer.h"
#include "base/errors/AImplementationException.h"
#include "base/messages/AIntMessage.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/display/ADrawCircle.h"
#include "firmware/lcd/display/ADrawHorizontalRect.h"

namespace
{
    // Fixed pixel width of the location selector; the title starts 2 pixels past its right edge.
    const int kSelectorWidth = 94;
    // Delay handed to the firmware timer before a battery icon shown for a level above 25 is
    // cleared.
    const unsigned long kBatteryIconTime = 5000;

    // Shared slot for all four indicators: with r.Right() at 320 and height 29, the slot starts at
    // 276 (320 - 43.5, truncated) and is 14 wide, ending before the mode icon at 291.
    ARect IndicatorSlot(const ARect& r)
    {
        const double h = r.Height();
        return ARect(static_cast<int>(r.Right() - 1.5 * h), r.Top(), static_cast<int>(0.5 * h), r.Height());
    }

    // A square as tall as the header, flush with its right edge.
    ARect ModeIconBounds(const ARect& r)
    {
        return ARect(r.Right() - r.Height(), r.Top(), r.Height(), r.Height());
    }

    ARect SelectorBounds(const ARect& r)
    {
        return ARect(r.Left(), r.Top(), kSelectorWidth, r.Height());
    }

    // With r at x 0, width 320 and height 29, the title starts at 96 (selector right 94 + 2) and
    // is 180 wide ((320 - 96) - 43.5, truncated), ending where the indicator slot begins.
    ARect TitleBounds(const ARect& r)
    {
        const int left = SelectorBounds(r).Right() + 2;
        const double width = (r.Width() - left) - 1.5 * r.Height();
        return ARect(left, r.Top(), static_cast<int>(width), r.Height());
    }
}

// Image names: the six mode names are for SetMode, the four battery names are chosen by
// ShowBatteryWarning.
const char* const AScreenHeader::kEffectsModeIconId = "EffectsMode";
const char* const AScreenHeader::kInstrumentModeIconId = "InstrumentMode";
const char* const AScreenHeader::kKitModeIconId = "KitMode";
const char* const AScreenHeader::kPatternModeIconId = "PatternMode";
const char* const AScreenHeader::kSampleModeIconId = "SampleMode";
const char* const AScreenHeader::kSongModeIconId = "SongMode";
const char* const AScreenHeader::kFullBatteryIconId = "full battery";
const char* const AScreenHeader::k75BatteryIconId = "75 battery";
const char* const AScreenHeader::kHalfBatteryIconId = "half battery";
const char* const AScreenHeader::kLowBatteryIconId = "low battery";

// All four indicators start in the same rectangle; the battery and mode icons start with no image.
AScreenHeader::AScreenHeader(const ARect& r, AScreenWidget* parent)
    : AScreenWidget(r, parent, kDisplayColorNavy, kDisplayColorBlack, kDisplayColorWhite),
      fOverloadLight(IndicatorSlot(r), kMsgEngineOverload, this),
      fMidiLight(IndicatorSlot(r), kMsgMidiInputActivity, this),
      fBatteryIcon(IndicatorSlot(r), std::string(), this),
      fBusyLight(IndicatorSlot(r), juce::Colour(147, 112, 219), this),
      fModeIcon(ModeIconBounds(r), std::string(), this),
      fLocation(SelectorBounds(r), this),
      fTitle(TitleBounds(r), "no title", this)
{
    // The header does not erase its own rectangle; each child erases its own in black instead.
    SetErase(false);

    fOverloadLight.SetColor(kDisplayColorRed);
    fOverloadLight.SetErase(true);
    fOverloadLight.SetEraseColor(kDisplayColorBlack);

    fMidiLight.SetColor(kDisplayColorBrightGreen);
    fMidiLight.SetErase(true);
    fMidiLight.SetEraseColor(kDisplayColorBlack);
    fMidiLight.SetLightTime(125);

    // The casts give the initializer list a single element type.
    for (AScreenWidget* widget : {static_cast<AScreenWidget*>(&fBatteryIcon), static_cast<AScreenWidget*>(&fBusyLight),
                                  static_cast<AScreenWidget*>(&fModeIcon), static_cast<AScreenWidget*>(&fLocation),
                                  static_cast<AScreenWidget*>(&fTitle)})
    {
        widget->SetErase(true);
        widget->SetEraseColor(kDisplayColorBlack);
    }
    fTitle.SetTextSizeInPixels(16);
    fTitle.SetTextColor(kDisplayColorGray);

    fSelectionGroup.AddWidget(&fLocation);
    fSelectionGroup.AddWidget(&fTitle);

    // Subscribes only after every child is set up, because a battery message can redraw the icon
    // at once.
    ABroadcaster::AddListenerForMessage(kMsgBatteryLevel, this);
}

AScreenHeader::~AScreenHeader()
{
    // No message or timer call may reach a header whose members are going.
    ABroadcaster::RemoveListener(this);
    // The firmware timer may be absent, hence the null check.
    if (APortTimer* timer = APortTimer::FirmwareTimer())
        timer->RemoveTimerClient(this);
}

void AScreenHeader::SetTitle(const std::string& title)
{
    fTitle.SetText(title);
}

void AScreenHeader::SetTitleTextColor(DisplayColors color)
{
    fTitle.SetTextColor(color);
}

void AScreenHeader::SetTitleIdentifier(long identifier)
{
    // Narrowed to 32 bits, so identifiers outside the int32_t range do not survive the round trip.
    fTitle.SetIdentifier(static_cast<int32_t>(identifier));
}

long AScreenHeader::TitleIndentifier() const
{
    return fTitle.Identifier();
}

void AScreenHeader::SetMode(const std::string& name)
{
    fModeIcon.SetImage(name);
}

void AScreenHeader::SetLocation(const AFilesystem& filesystem)
{
    fLocation.Select(filesystem);
    // Dirtying the header makes the next Draw repaint the divider between the selector and the
    // title.
    SetDirty();
}

AFilesystem AScreenHeader::Location() const
{
    return fLocation.Selection();
}

AFilesystem AScreenHeader::NextLocation()
{
    fLocation.Next();
    SetDirty();
    return fLocation.Selection();
}

AFilesystem AScreenHeader::PreviousLocation()
{
    fLocation.Previous();
    SetDirty();
    return fLocation.Selection();
}

void AScreenHeader::ShowLocation(bool show)
{
    // The title's left edge moves right by 2 and its width drops by 2 on every call, whatever show
    // is: (96, 0, 180, 29) becomes (98, 0, 178, 29). The selector gets this rectangle with the
    // flag, and the title then takes it.
    ARect r = fTitle.Bounds();
    r.fOrigin.fX += 2;
    r.fSize.fWidth -= 2;
    fLocation.ShowLocationName(show, r);
    fTitle.SetBounds(r);
    SetDirty();
}

void AScreenHeader::SelectLocation(bool select)
{
    if (select)
    {
        fSelectionGroup.SelectWidget(&fLocation);
    }
    else
    {
        // Deselecting clears both widgets directly, not only the one named.
        fLocation.Select(false);
        fTitle.Select(false);
    }
}

void AScreenHeader::SelectTitle(bool select)
{
    if (select)
    {
        fSelectionGroup.SelectWidget(&fTitle);
    }
    else
    {
        fLocation.Select(false);
        fTitle.Select(false);
    }
}

void AScreenHeader::ShowBatteryWarning(int level)
{
    APortTimer* timer = APortTimer::FirmwareTimer();
    // Also taken by the -1 from PortTimerFired: the icon is cleared and the timer is stopped.
    if (level > 100 || level < 0)
    {
        fBatteryIcon.SetImage(std::string());
        if (timer != nullptr)
            timer->RemoveTimerClient(this);
    }
    else
    {
        // Example: 60 picks "75 battery" and 20 picks "low battery".
        const char* icon = level > 75 ? kFullBatteryIconId
                         : level > 50 ? k75BatteryIconId
                         : level > 25 ? kHalfBatteryIconId
                                      : kLowBatteryIconId;
        fBatteryIcon.SetImage(std::string(icon));
        // Removing the client first restarts the delay from this report. At 25 or below the timer
        // is not touched, so a timer still armed from an earlier higher report can clear the low
        // icon.
        if (level > 25 && timer != nullptr)
        {
            timer->RemoveTimerClient(this);
            timer->AddTimerClient(this, kBatteryIconTime);
        }
    }
    // Posted on every path, because these calls come from messages and timers outside a drawing
    // pass.
    AFirmwareServices::Post(AFirmwareEvent(Redraw, nullptr, 0, nullptr, kNoModifiers));
}

void AScreenHeader::ListenerMessage(const AListener::MessageInfo& info)
{
    if (info.fId != kMsgBatteryLevel)
        return;
    AIntMessage message;
    // A kMsgBatteryLevel envelope without an AIntMessage is treated as a programming error.
    if (!info.fEnvelope.GetMessage(message))
        throw AImplementationException("Envelope did not contain requested type.");
    ShowBatteryWarning(static_cast<int>(message.IntValue()));
}

void AScreenHeader::PortTimerFired(int)
{
    ShowBatteryWarning(-1);
}

void AScreenHeader::Draw(ADisplay& display)
{
    AScreenWidget::Draw(display);
    // Read before fLocation.Draw, which may clear it.
    const bool selectorWasDirty = fLocation.IsDirty();
    fLocation.Draw(display);
    fTitle.Draw(display);

    // A lit overload light hides the MIDI light, which hides the battery icon; the busy light
    // shows only when no battery image is set.
    fOverloadLight.Draw<ADrawCircle>(display);
    if (!fOverloadLight.IsOn())
    {
        fMidiLight.Draw<ADrawHorizontalRect>(display);
        if (!fMidiLight.IsOn())
        {
            fBatteryIcon.Draw(display);
            if (fBatteryIcon.ImageName().empty())
                fBusyLight.Draw(display);
        }
    }
    fModeIcon.Draw(display);

    // Draws a 2-pixel dark-gray divider one pixel left of the title (x 95 for a title at 96),
    // spanning the selector's height. The display state is restored afterwards, and the header is
    // cleared only here.
    if (IsDirty() || selectorWasDirty)
    {
        const ADisplayState saved = display.State();
        display.SetColor(kDisplayColorDarkGray);
        display.SetLineWidth(2);
        const int x = fTitle.Bounds().Left() - 1;
        display.MoveTo(APoint(x, fLocation.Bounds().Top()));
        display.LineTo(APoint(x, fLocation.Bounds().Bottom()));
        display.SetState(saved);
        ClearDirty();
    }
}
