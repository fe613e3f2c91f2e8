/*
 * Base of the sample value dialogs: a message, a value field and Cancel/OK buttons. The cursor
 * moves the selection among them. Data steps change the value through the subclass's Stepped and
 * Format and report each change. OK, Cancel, a data press on a button, or Exit end the dialog,
 * call the callback a last time and delete it.
 */
#include "firmware/modes/sample/dialogs/ASampleValueDialog.h"

#include "firmware/core/events/AFirmwareServices.h"
#include "firmware/lcd/controls/AScreenButton.h"

#include <cmath>

ASampleValueDialog::ASampleValueDialog(float value, const std::string& text)
    : fMessage(ARect(0, 0, 500, 87), "no message yet", kJustifyCentred, this),
      fValueText(ARect(0, 87, 500, 118), text, kJustifyCentred, this), fValue(value)
{
    fMessage.SetTextSizeInPixels(24);
    fMessage.SetErase(true);
    fMessage.SetEraseColor(kDisplayColorDeepBlue);
    fMessage.SetHas3dLook(true);
    fValueText.SetTextSizeInPixels(24);
    fValueText.SetErase(true);
    fValueText.SetEraseColor(kDisplayColorSteelBlue);
    fValueText.SetHas3dLook(true);
    fValueText.SetDragable(true);
    SetFButtonLabel("", kFButton1);
    SetFButtonLabel("", kFButton2);
    SetFButtonWantsSelection(false, kFButton1);
    SetFButtonWantsSelection(false, kFButton2);
    SetFButtonLabel("Cancel", kFButton3);
    SetFButtonLabel("OK", kFButton4);
    SetFButtonsLabelOnly(true);
    // The selection runs value, Cancel, OK, and starts on the value.
    AScreenWidget* order[] = {&fValueText, FButton(kFButton3), FButton(kFButton4)};
    fSelectionOrder.InitializeSelectionOrder(order, order + 3, &fValueText);
    fValueText.Select(true);
}

ASampleValueDialog::~ASampleValueDialog() = default;

void ASampleValueDialog::SetCallback(Callback callback, void* data1, void* data2)
{
    fCallback = callback;
    fCallbackData1 = data1;
    fCallbackData2 = data2;
}

void ASampleValueDialog::SelectValue(bool on)
{
    fValueText.Select(on);
}

// Rounds to two decimals, for example 1.1 + 0.01 = 1.1100001, times 100 = 111.00001, rounded to
// 111, giving 1.11.
float ASampleValueDialog::Hundredths(float value)
{
    const float scaled = value * 100.0f;
    return static_cast<float>(std::round(static_cast<double>(scaled))) / 100.0f;
}

void ASampleValueDialog::Display(ADisplay& display)
{
    PreDraw(display);
    PostDraw(display);
    fMessage.Draw(display);
    fValueText.Draw(display);
}

bool ASampleValueDialog::HandleEventImpl(const AFirmwareEvent& event)
{
    switch (event.Type())
    {
        case FunctionButton:
        {
            const int key = event.IntValue();
            // F4 confirms and F3 cancels; F1 and F2 have no label and are consumed.
            if (key == kFButton4 || key == kFButton3)
                End(key == kFButton4 ? kConfirmed : kCancelled);
            return true;
        }
        case DataButton:
        {
            // A data press ends the dialog only when a button is selected; on the value it does
            // nothing.
            AScreenWidget* selected = fSelectionOrder.SelectedWidget();
            if (selected == FButton(kFButton3))
                End(kCancelled);
            else if (selected == FButton(kFButton4))
                End(kConfirmed);
            return true;
        }
        case CursorStep:
            HandleCursor(event.IntValue());
            return true;
        case Data:
        case DataStep:
            HandleDataEvent(event);
            return true;
        case Exit:
            End(kCancelled);
            return true;
        case KeyPress:
            return AFirmwareServices::KeyPress(event);
        default:
            return false;
    }
}

void ASampleValueDialog::HandleCursor(int step)
{
    // On the value, FButtonIndex(-1) clears any function-button highlight; a null step result
    // changes nothing.
    AScreenWidget* selected = fSelectionOrder.NextSelection(step);
    if (selected == &fValueText)
    {
        fValueText.Select(true);
        SelectFButton(FButtonIndex(-1));
    }
    else if (selected != nullptr)
    {
        fValueText.Select(false);
        SelectFButton(static_cast<AScreenButton*>(selected));
    }
}

void ASampleValueDialog::HandleDataEvent(const AFirmwareEvent& event)
{
    const DataInfo* info = static_cast<const DataInfo*>(event.Data());
    // The info is freed before the selection check, so it is released even when the value is not
    // selected. Missing data counts as up.
    const bool up = info == nullptr || info->delta >= 0.0f;
    delete info;
    if (fSelectionOrder.SelectedWidget() != &fValueText)
        return;
    // Coarse steps come from the kCursorDialPressed modifier.
    fValue = Stepped(fValue, up, event.HasModifier(kCursorDialPressed));
    SetValueText(fValue);
    if (fCallback != nullptr)
        fCallback(kChanged, fValue, fCallbackData1, fCallbackData2);
}

void ASampleValueDialog::End(int result)
{
    fResult = result;
    // Removal comes before the final callback; after delete this, callers must not use the dialog.
    Remove();
    fDone = true;
    if (fCallback != nullptr)
        fCallback(fResult, fValue, fCallbackData1, fCallbackData2);
    delete this;
}
