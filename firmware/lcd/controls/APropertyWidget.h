#pragma once

#include <string>

#include "firmware/lcd/widgets/AScreenGauge.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/lcd/widgets/AScreenWidget.h"

class AScreenControlListener;

// One row of a property list: the name on the left, the value on the right, a thin vertical
// line between them and, optionally, a small gauge under the name that shows the value and
// reports clicks and drags to listeners.
class APropertyWidget : public AScreenWidget
{
public:
    // Identifier of the gauge of a row assigned from a prototype.
    static constexpr int32_t kGaugeIdentifier = 100;

    APropertyWidget(const ARect& bounds, std::string name, float nameFraction, std::string value,
                    AScreenWidget* parent);
    // Bounds (0, 0, 60, 44), no parent, empty texts.
    APropertyWidget();
    APropertyWidget(const APropertyWidget&) = delete;
    // Copies the gauge flag, the fraction, both texts and the gauge (which becomes a child of
    // this row with identifier 100), then the widget settings.
    APropertyWidget& operator=(const APropertyWidget& other);

    void Init(float nameFraction);

    // Lays out name, value and (when shown) the gauge.
    void SetBounds(const ARect& bounds) override;
    void Draw(ADisplay& display) override;
    // Marks the row, the name, the value and, when shown, the gauge.
    void SetDirty() override;

    void SetPropertyName(const std::string& name);
    // The value text; when the gauge is shown, also the gauge's level.
    void SetPropertyValue(const std::string& text, float level);
    void SetNameJustification(DisplayJustify justification);
    void SetNameTextColor(DisplayColors color);
    void SetValueEraseColor(DisplayColors color);
    void SetTextSizeInPixels(int pixels);
    void ShowGauge(bool show);

    void SetPropertyNumTicks(int ticks);
    void SetGaugeIdentifierString(std::string identifier);
    void AddControlListener(AScreenControlListener* listener);

    bool GaugeShown() const { return fShowGauge; }
    float NameFraction() const { return fNameFraction; }
    const AScreenText& NameText() const { return fName; }
    const AScreenText& ValueText() const { return fValue; }
    const AScreenGauge& Gauge() const { return fGauge; }

private:
    AScreenText fName;
    AScreenText fValue;
    AScreenGauge fGauge;
    bool fShowGauge = false;
    float fNameFraction = 0.5f;
};
