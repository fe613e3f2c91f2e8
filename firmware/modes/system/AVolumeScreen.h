#pragma once

#include "firmware/lcd/widgets/ALevelMeter.h"
#include "firmware/lcd/controls/APropertyWidget.h"
#include "firmware/lcd/screens/AScreen.h"
#include "firmware/lcd/widgets/AScreenHeaderMixin.h"
#include "firmware/lcd/widgets/AScreenRect.h"
#include "firmware/lcd/widgets/AScreenTable.h"
#include "firmware/lcd/widgets/AScreenText.h"

#include <string>

class AScreenControlListener;

// The overlay of volume mode, in the modal plane: three rows of name, value and gauge on the
// left, a stereo level meter with its label on the right, label-only soft keys.
class AVolumeScreen : public AScreen, public AScreenHeaderMixin
{
public:
    static constexpr int kNumRows = 3;

    AVolumeScreen();
    ~AVolumeScreen() override;

    void Display(ADisplay& display) override;

    static int NumPropertyRows() { return kNumRows; }
    // Rows 0 (top) to 2; another row throws AImplementationException.
    // The name is also the identifier the row's gauge reports drags with.
    void SetPropertyName(int row, const std::string& name);
    // The value text and, when the gauge is shown, its position.
    void SetPropertyValue(int row, const std::string& text, float fraction);
    void SetPropertyNumTicks(int row, int ticks);
    void ShowPropertyGauge(int row, bool show);
    // Selects the row and deselects every soft key.
    void SelectProperty(int row, bool select);
    void SetMeterLabel(const std::string& text);
    void SetMeterRange(float lowest, float highest);
    // Linear levels and peaks.
    void SetMeter(float levelLeft, float levelRight, float peakLeft, float peakRight);
    void AddControlListener(AScreenControlListener* listener);

    const APropertyWidget& Row(int row) const;
    int SelectedRow() const;
    const ALevelMeter& Meter() const { return fMeter; }
    const AScreenText& MeterLabel() const { return fMeterLabel; }

private:
    AScreenTable<APropertyWidget, kNumRows, 1> fPropertyTable;
    AScreenRect fMeterPanel;
    AScreenText fMeterLabel;
    ALevelMeter fMeter;
};
