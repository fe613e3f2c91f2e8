#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "firmware/lcd/display/ARange.h"
#include "firmware/lcd/widgets/AScreenWidget.h"

class AScreenControlListener;

// A widget carrying an integer value inside an inclusive range, a text identifier handed to
// its listeners, and a list of listeners it does not own. Setting a value never calls the
// listeners; the controls that follow the pointer report to them instead.
class AScreenControl : public AScreenWidget
{
public:
    // Framed with line width 1; range and value stored unchecked.
    AScreenControl(const ARect& bounds, ARange range, int value, AScreenWidget* parent);
    ~AScreenControl() override;

    void Draw(ADisplay& display) override;

    // Accepts min <= v <= max: stores it, marks dirty and answers true; otherwise false.
    virtual bool SetValue(int value);
    // The value truncated toward zero, through SetValue(int).
    virtual bool SetValue(float value);
    virtual float FloatValue() const;

    int Value() const { return fValue; }
    ARange Range() const { return fRange; }
    // Replaces the range; the value is not checked and nothing is redrawn.
    void SetRange(ARange range) { fRange = range; }

    void AddListener(AScreenControlListener* listener);
    void SetControlIdentifierString(const std::string& identifier) { fControlIdentifier = identifier; }
    const std::string& ControlIdentifierString() const { return fControlIdentifier; }

protected:
    // Calls every listener, in order of addition, with the level and its difference from
    // the current value.
    void NotifyListeners(float newValue, float delta);

private:
    int32_t fValue;
    ARange fRange;
    std::string fControlIdentifier;
    std::vector<AScreenControlListener*> fListeners;
};
