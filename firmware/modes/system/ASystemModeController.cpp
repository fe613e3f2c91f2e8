/*
 * Runs the system settings mode: a scrolling table of settings on its own screen, soft keys for
 * About and Exit, and data events that change the selected setting. Activate labels the rows and
 * soft keys, sets the scroll limit and pushes the screen. Leaving writes the settings to the
 * persistent store and pops the screen. Selection indices are negative and counted from the bottom
 * row, so -1 is the bottom row and MinPropertyIndex the top; selecting past either edge scrolls
 * the table by one row. ScrollTableTo moves fScrollOffset and the table-top iterator together, and
 * SelectedPropertyHandler reads the selected setting through them.
 */
#include "firmware/modes/system/ASystemModeController.h"

#include "firmware/lcd/screens/AScreenManager.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/lcd/screens/AAboutScreen.h"
#include "firmware/modes/system/properties/ASystemNonProperty.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <exception>
#include <iostream>

namespace
{
    // Soft-key handlers with a label and no value; the blank one fills F2 and F3, which do nothing
    // when pressed.
    const ASystemNonProperty sAboutKey("About", EmptyFormatter);
    const ASystemNonProperty sBlankKey("", EmptyFormatter);
    const ASystemNonProperty sExitKey("Exit", EmptyFormatter);
    const ASystemPropertyHandler* const kAuditionPropertyPage[4] = {&sAboutKey, &sBlankKey, &sBlankKey, &sExitKey};
}

ASystemModeController::ASystemModeController(MajorMode mode, AModeController* parent) : AModeController(mode, parent)
{
}

ASystemModeController::~ASystemModeController()
{
    AScreenManager::Installed()->PopScreen(&fScreen);
}

ASystemSettings* ASystemModeController::SystemSettings()
{
    return ASystemSettings::Installed();
}

void ASystemModeController::Activate()
{
    AModeController::Activate();
    // Clicked rows select themselves: the top row is -6, the bottom one -1.
    for (int row = 0; row < ASystemScreen::kNumRows; ++row)
        fScreen.SetPropertyRowIdentifier(row, row - ASystemScreen::kNumRows);
    // Labels the four soft keys About, blank, blank and Exit, in key order.
    for (int key = 0; key < 4; ++key)
        UpdatePropertyInfo(kAuditionPropertyPage[key], key);
    fTableTop = ASystemSettings::PropertiesBegin();
    // The last offset at which the table still fills the visible rows, e.g. 20 properties over 6
    // rows gives 14. With fewer properties than rows it is negative, and ScrollTableTo then never
    // moves from 0.
    fMaxScrollOffset = ASystemSettings::PropertiesSize() - ASystemScreen::NumPropertyRows();
    ScrollTableTo(0);
    SelectPagePropertyAtIndex(MinPropertyIndex());
    AScreenManager::Installed()->PushScreen(&fScreen, this);
    LightModeLed(GetModeType(), true);
}

bool ASystemModeController::HandleDeactivate(bool)
{
    // The LED goes out first. A failed write is only logged, so the screen is still popped and the
    // mode still leaves.
    LightModeLed(GetModeType(), false);
    // Leaving makes the settings persistent.
    try
    {
        AHardwareFileManager* manager = AHardwareFileManager::Installed();
        ASystemSettings* settings = SystemSettings();
        if (manager != nullptr && settings != nullptr)
            manager->WritePersistentSettings(settings);
    }
    catch (const std::exception& e)
    {
        std::cerr << "System settings could not be written: " << e.what() << std::endl;
    }
    AScreenManager::Installed()->PopScreen(&fScreen);
    FinishDeactivate();
    return true;
}

bool ASystemModeController::HandleEventImpl(const AFirmwareEvent& event)
{
    switch (event.Type())
    {
        case FunctionButton:
            HandleFunctionButtonPress(event.IntValue()); // F4: nothing of this controller is touched afterwards
            return true;
        case Exit:
            HandleExit();
            return true;
        case Cursor:
        case CursorStep:
            return HandleCursorEvents(event);
        case ModeDeactivate:
        case KitDataLoadComplete:
        case SongDataLoadComplete:
        case RestoreState:
            return false; // notices others wait for, passed on as past a dialog
        case EffectMode:
        case MasterVolume:
            return false; // the bus keys and the volume slider act on the whole device
        case Data:
        case DataStep:
            // A data event that no setting takes falls through to the shared end, where its data
            // is freed.
            if (HandleDataEvents(event))
                return true;
            break;
        case MouseDown:
            // Rows and soft keys; nothing beneath sees the click.
            HandleMouseDownEvent(event);
            return true;
        case KeyPress:
            // The cursor and data keys; the transport keys reach this mode and stop here.
            HandleKeyPress(event);
            return true;
        default:
            break;
    }
    // Nothing beneath sees the event; what it carried is freed here.
    AFirmwareEvent::DeallocateData(event);
    return true;
}

void ASystemModeController::HandleFunctionButtonPress(int key)
{
    // Only F1 and F4 act; the blank keys F2 and F3 are ignored.
    if (key == AScreen::kFButton1)
        HandleAbout();
    else if (key == AScreen::kFButton4)
        HandleExit();
}

bool ASystemModeController::HandleAbout()
{
    return AAboutScreen::ShowAbout();
}

void ASystemModeController::HandleExit()
{
    Deactivate(false);
}

void ASystemModeController::UpdateImpl(ADisplay& display)
{
    fScreen.Display(display);
}

void ASystemModeController::UpdatePropertyInfo(const ASystemPropertyHandler* handler, int key)
{
    if (handler == nullptr)
        return;
    const AScreen::FButtonIndex index = static_cast<AScreen::FButtonIndex>(key);
    // A selectable handler takes the selection; any other shows only its label.
    fScreen.SetFButtonWantsSelection(handler->Selectable(), index);
    fScreen.SetFButtonLabelOnly(!handler->Selectable(), index);
    fScreen.SetFButtonLabel(handler->fName, index);
    fScreen.SetFButtonValue(std::string(handler->FormattedValue(SystemSettings())), index);
    UpdateFunctionButtonDial(handler, key);
}

void ASystemModeController::UpdateFunctionButtonDial(const ASystemPropertyHandler* handler, int key)
{
    if (handler == nullptr)
        return;
    const AScreen::FButtonIndex index = static_cast<AScreen::FButtonIndex>(key);
    // Non-properties and zero-range handlers show an empty dial. A value that cannot be read also
    // shows 0 rather than letting the error out.
    if (dynamic_cast<const ASystemNonProperty*>(handler) != nullptr || handler->Range() == 0)
    {
        fScreen.SetFButtonPercentage(0.0f, index);
        return;
    }
    try
    {
        fScreen.SetFButtonPercentage(handler->PercentOfRange(static_cast<int>(handler->Value(SystemSettings()))), index);
    }
    catch (...)
    {
        fScreen.SetFButtonPercentage(0.0f, index);
    }
}

void ASystemModeController::DisplaySystemSettingsInfo()
{
    if (fTableTop == nullptr)
        return;
    ASystemSettings* settings = SystemSettings();
    int row = 0;
    // Fills rows from the table top and stops at the end of the properties, so rows below the last
    // property keep what they showed before.
    for (ASystemSettings::PropertyIterator handler = fTableTop;
         handler != ASystemSettings::PropertiesEnd() && row < ASystemScreen::kNumRows; ++handler, ++row)
    {
        fScreen.SetPropertyName(row, (*handler)->fName);
        fScreen.SetPropertyValue(row, (*handler)->FormattedValue(settings));
    }
}

void ASystemModeController::ScrollTableTo(int n)
{
    // Negative offsets clamp to 0. An offset past fMaxScrollOffset is ignored, but the rows are
    // still redrawn; e.g. at 14 of 14, asking for 15 leaves the table as it is.
    if (n < 0)
        n = 0;
    if (n != fScrollOffset && n <= fMaxScrollOffset)
    {
        fScrollOffset = n;
        fTableTop = ASystemSettings::PropertiesBegin() + n;
    }
    DisplaySystemSettingsInfo();
}

bool ASystemModeController::SelectPagePropertyAtIndex(int index)
{
    // An index of 0 or more lies below the bottom row, so the table scrolls down and the old
    // selection is kept. An index under MinPropertyIndex lies above the top row and scrolls up.
    // E.g. index 0 with -1 selected scrolls down one and stays on -1.
    int selected = index;
    if (index >= 0)
    {
        ScrollTableTo(fScrollOffset + 1);
        selected = fSelectedPropertyIndex;
    }
    else if (index < MinPropertyIndex())
    {
        ScrollTableTo(fScrollOffset - 1);
        selected = fSelectedPropertyIndex;
    }
    // Before the first selection there is none to keep: the edge row is taken.
    if (selected >= 0)
        selected = -1;
    else if (selected < MinPropertyIndex())
        selected = MinPropertyIndex();
    // Converts the index to a screen row: -1 becomes kNumRows - 1, the bottom row.
    fScreen.SelectPropertyAtRow(selected + ASystemScreen::kNumRows, true);
    fSelectedPropertyIndex = selected;
    return true;
}

int ASystemModeController::MinPropertyIndex() const
{
    return -ASystemScreen::NumPropertyRows();
}

int ASystemModeController::SelectedPropertyIndex() const
{
    return fSelectedPropertyIndex;
}

const ASystemPropertyHandler* ASystemModeController::SelectedPropertyHandler() const
{
    if (fTableTop == nullptr || fSelectedPropertyIndex >= 0 || fSelectedPropertyIndex < MinPropertyIndex())
        return nullptr;
    // The bottom row is fTableTop + kNumRows - 1, so index -1 maps there. Rows past the last
    // property give null.
    ASystemSettings::PropertyIterator handler = fTableTop + ASystemScreen::kNumRows + fSelectedPropertyIndex;
    return handler < ASystemSettings::PropertiesEnd() ? *handler : nullptr;
}

void ASystemModeController::ScaleDataStepEventInfo(DataInfo* info, uint32_t modifiers, uint32_t when, bool& relative)
{
    const ASystemPropertyHandler* handler = SelectedPropertyHandler();
    if (handler == nullptr)
        return;
    // Step scaling uses the selected setting's own units; with nothing selected the event is left
    // unscaled.
    AModeController::ScaleDataStepEventInfo(info, modifiers, when, relative, handler->GetPropertyUnits(), 0.0f, true);
}

bool ASystemModeController::SetSelectedProperty(const DataInfo* info, bool relative, bool)
{
    // A nonnegative index is a soft key, not a table row. A handler that throws makes this return
    // false; with no handler it still returns true.
    if (fSelectedPropertyIndex >= 0 || info == nullptr)
        return false;
    try
    {
        if (const ASystemPropertyHandler* handler = SelectedPropertyHandler())
        {
            handler->SetValue(SystemSettings(), relative, info->delta);
            DisplaySystemSettingsInfo();
        }
    }
    catch (...)
    {
        return false;
    }
    return true;
}

bool ASystemModeController::WantsChildMode(MajorMode)
{
    // No mode opens as a child over system settings.
    return false;
}
