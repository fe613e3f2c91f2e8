#pragma once

#include "firmware/lcd/screens/AModalDialog.h"
#include "firmware/lcd/widgets/AScreenMultilineText.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/lcd/widgets/ASelectionOrder.h"

#include <string>

// The base of sample mode's value dialogs (gain, time stretch, pitch shift): a prompt, the
// value, "Cancel" and "OK". Data steps change the value while the value is selected and report
// each change with code 4; OK ends with 3, Cancel and Exit with 2. The callback's last call
// comes after the dialog has left the screen stack, just before it deletes itself.
//
// Threads: the firmware event thread; drawing on the GUI thread under the paint locks.
class ASampleValueDialog : public AModalDialog
{
public:
    typedef void (*Callback)(int result, float value, void* data1, void* data2);
    static constexpr int kChanged = 4;
    static constexpr int kConfirmed = 3;
    static constexpr int kCancelled = 2;

    ~ASampleValueDialog() override;

    void SetMessage(const std::string& message) { fMessage.SetText(message); }
    void SetCallback(Callback callback, void* data1, void* data2);
    void SetValueIdentifier(long identifier) { fValueText.SetIdentifier(static_cast<int32_t>(identifier)); }
    void SelectValue(bool on);

    int Result() const { return fResult; }
    bool Done() const { return fDone; }
    float Value() const { return fValue; }
    const AScreenText& ValueText() const { return fValueText; }
    const AScreenMultilineText& Message() const { return fMessage; }

    void Display(ADisplay& display) override;
    bool HandleEventImpl(const AFirmwareEvent& event) override;

protected:
    ASampleValueDialog(float value, const std::string& text);
    // The value one step up or down (coarse: the Alt modifier).
    virtual float Stepped(float value, bool up, bool coarse) const = 0;
    virtual std::string Format(float value) const = 0;
    void SetValueText(float value) { fValueText.SetText(Format(value)); }
    // A step rounded to hundredths.
    static float Hundredths(float value);

private:
    void HandleDataEvent(const AFirmwareEvent& event);
    void HandleCursor(int step);
    void End(int result);

    Callback fCallback = nullptr;
    void* fCallbackData1 = nullptr;
    void* fCallbackData2 = nullptr;
    int fResult = kCancelled;
    bool fDone = false;
    AScreenMultilineText fMessage;
    AScreenText fValueText;
    float fValue;
    ASelectionOrder fSelectionOrder;
};
