#pragma once

#include "base/messages/AListener.h"
#include "firmware/lcd/widgets/AImageWidget.h"
#include "firmware/lcd/widgets/AProgressLight.h"
#include "firmware/lcd/widgets/AScreenFilesystem.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/lcd/widgets/AScreenWidget.h"
#include "firmware/lcd/widgets/AWarningLight.h"
#include "firmware/lcd/widgets/AWidgetGroup.h"
#include "firmware/core/events/APortTimeClient.h"
#include "base/files/AFilesystem.h"

#include <string>

// The 29-pixel bar across the top of every mode screen: the storage location on the left, the
// screen's title, one slot of status indicators (engine overload, MIDI input activity, battery,
// busy; the first one lit hides the others) and the current mode's icon on the right.
class AScreenHeader : public AScreenWidget, public AListener, public APortTimeClient
{
public:
    static const char* const kEffectsModeIconId;    // "EffectsMode"
    static const char* const kInstrumentModeIconId; // "InstrumentMode"
    static const char* const kKitModeIconId;        // "KitMode"
    static const char* const kPatternModeIconId;    // "PatternMode"
    static const char* const kSampleModeIconId;     // "SampleMode"
    static const char* const kSongModeIconId;       // "SongMode"
    static const char* const kFullBatteryIconId;    // "full battery"
    static const char* const k75BatteryIconId;      // "75 battery"
    static const char* const kHalfBatteryIconId;    // "half battery"
    static const char* const kLowBatteryIconId;     // "low battery"

    // Lays the bar out in `r` and listens for kMsgBatteryLevel.
    AScreenHeader(const ARect& r, AScreenWidget* parent);
    ~AScreenHeader() override;

    void SetTitle(const std::string& title);
    void SetTitleTextColor(DisplayColors color);
    void SetTitleIdentifier(long identifier);
    long TitleIndentifier() const;
    AScreenText& Title() { return fTitle; }
    int TitleWidth() const { return fTitle.Bounds().Width(); }
    // The mode icon shows the image of that name.
    void SetMode(const std::string& name);
    void SetLocation(const AFilesystem& filesystem);
    AFilesystem Location() const;
    AFilesystem NextLocation();
    AFilesystem PreviousLocation();
    // Shows or hides the location's name; the title takes the room (2 pixels less each call).
    void ShowLocation(bool show);
    AScreenFilesystem& LocationWidget() { return fLocation; }
    // Selects the location selector (and deselects the title); false deselects both.
    void SelectLocation(bool select);
    // Selects the title (and deselects the selector); false deselects both.
    void SelectTitle(bool select);
    // 0 to 100 shows a battery icon (full above 75, 75 above 50, half above 25, else low); above
    // 25 it goes away 5 s after the last report. Any other level clears it. Posts a Redraw.
    void ShowBatteryWarning(int level);

    void ListenerMessage(const AListener::MessageInfo& info) override;
    // The battery icon goes away.
    void PortTimerFired(int time) override;
    // Draws what is dirty; lights in precedence order.
    void Draw(ADisplay& display) override;

    const AWarningLight& OverloadLight() const { return fOverloadLight; }
    const AWarningLight& MidiLight() const { return fMidiLight; }
    const AImageWidget& BatteryIcon() const { return fBatteryIcon; }
    const AProgressLight& BusyLight() const { return fBusyLight; }
    const AImageWidget& ModeIcon() const { return fModeIcon; }

private:
    AWarningLight fOverloadLight;
    AWarningLight fMidiLight;
    AImageWidget fBatteryIcon;
    AProgressLight fBusyLight;
    AImageWidget fModeIcon;
    AScreenFilesystem fLocation;
    AScreenText fTitle;
    AWidgetGroup fSelectionGroup;
};
