#pragma once

#include "firmware/lcd/screens/AScreen.h"
#include "firmware/lcd/widgets/AScreenGauge.h"
#include "firmware/lcd/widgets/AScreenHeaderMixin.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/lcd/widgets/AWidgetGroup.h"

#include <memory>
#include <string>

class AScreenControlListener;

// Mixx mode's screen: the current track's kit name and number, a horizontal pan control and six
// vertical controls (level, the freak, delay and reverb sends, the two filter parameters) over
// the soft keys. It shows values and reports drags on its controls to its listeners; it never
// reads the pattern itself. The controls show values from 0 to 1.
class AMixxScreen : public AScreen, public AScreenHeaderMixin
{
public:
    enum Column
    {
        kLevelColumn = 0,
        kFreakColumn,
        kDelayColumn,
        kVerbColumn,
        kFilterParamOneColumn,
        kFilterParamTwoColumn,
        kColumnCount
    };

    AMixxScreen();
    ~AMixxScreen() override;

    void Display(ADisplay& display) override;
    using AScreen::SelectFButton;
    // An index of 0 or more also deselects the track number.
    void SelectFButton(FButtonIndex index) override;

    void SetTrackLevel(float level);
    void SetFreakSend(float send);
    void SetDelaySend(float send);
    void SetVerbSend(float send);
    void SetFilterParamOneValue(float value);
    void SetFilterParamTwoValue(float value);
    // The raw pan, -70 to 70.
    void SetTrackPan(float pan);

    void SetTrackIdIdentifier(int32_t identifier);
    void SetTrackLevelIdentifier(int32_t identifier);
    // The control's identifier string (what a drag reports), then its widget identifier.
    void SetPanIdentifierString(const std::string& name, int32_t identifier);
    void SetVolumeIdentifierString(const std::string& name, int32_t identifier);
    void SetFreakIdentifierString(const std::string& name, int32_t identifier);
    void SetDelayIdentifierString(const std::string& name, int32_t identifier);
    void SetVerbIdentifierString(const std::string& name, int32_t identifier);
    void SetFilterParam1IdentifierString(const std::string& name, int32_t identifier);
    void SetFilterParam2IdentifierString(const std::string& name, int32_t identifier);

    void SetTrackInfo(const std::string& track, const std::string& kitName);
    // The labels of the two filter columns, also the strings their controls report.
    void SetFilterParamLabels(const std::string& first, const std::string& second);
    // True deselects the soft keys and selects the track number; false only deselects it.
    void SelectTrackId(bool on);
    // The pan control and the six column controls report to the listener.
    void AddControlListener(AScreenControlListener* listener);

    const AScreenText& KitName() const { return fKitName; }
    const AScreenText& TrackLabel() const { return fTrackLabel; }
    const AScreenText& TrackNumber() const { return fTrackNumber; }
    const AScreenText& PanStrip() const { return fPanStrip; }
    const AScreenText& PanLeftLabel() const { return fPanLeftLabel; }
    const AScreenText& PanRightLabel() const { return fPanRightLabel; }
    const AScreenRect& GaugePanel() const { return fGaugePanel; }
    AScreenGauge& PanGauge() { return fPanGauge; }
    const AScreenText& ColumnLabel(Column column) const { return *fLabels[column]; }
    AScreenGauge& ColumnGauge(Column column) { return *fGauges[column]; }

private:
    static void SetGauge(AScreenGauge& gauge, float value);

    AScreenText fKitName;
    AScreenText fTrackLabel;
    AScreenText fTrackNumber;
    AScreenText fPanStrip;
    AScreenText fPanLeftLabel;
    AScreenGauge fPanGauge;
    AScreenText fPanRightLabel;
    AScreenRect fGaugePanel;
    std::unique_ptr<AScreenText> fLabels[kColumnCount];
    std::unique_ptr<AScreenGauge> fGauges[kColumnCount];
    AWidgetGroup fTrackNumberGroup;
    AWidgetGroup fWidgets;
};
