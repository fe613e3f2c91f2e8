#include "firmware/modes/system/ASystemModeController.h"

#include "firmware/core/AFirmware.h"
#include "firmware/lcd/AAboutScreen.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <exception>
#include <iostream>

ASystemModeController::ASystemModeController(MajorMode mode, AModeController* parent)
    : AModeController(mode, parent), fScreen("System")
{
    fScreen.SetFButtonLabel("About", AScreen::kFButton1);
    fScreen.SetFButtonLabel("Exit", AScreen::kFButton4);
}

ASystemModeController::~ASystemModeController()
{
    AFirmware::getInstance()->PopScreen(&fScreen);
}

void ASystemModeController::Activate()
{
    AModeController::Activate();
    AFirmware::getInstance()->PushScreen(&fScreen, this);
    LightModeLed(GetModeType(), true);
}

bool ASystemModeController::HandleDeactivate(bool)
{
    LightModeLed(GetModeType(), false);
    // Leaving makes the settings persistent.
    try
    {
        AHardwareFileManager* manager = AFirmware::HardwareFileManagerSingleton();
        ASystemSettings* settings = AFirmware::SystemSettingsSingleton();
        if (manager != nullptr && settings != nullptr)
            manager->WritePersistentSettings(settings);
    }
    catch (const std::exception& e)
    {
        std::cerr << "System settings could not be written: " << e.what() << std::endl;
    }
    AFirmware::getInstance()->PopScreen(&fScreen);
    FinishDeactivate();
    return true;
}

bool ASystemModeController::HandleEventImpl(const AFirmwareEvent& event)
{
    switch (event.Type())
    {
        case FunctionButton:
            if (event.IntValue() == AScreen::kFButton1)
                HandleAbout();
            else if (event.IntValue() == AScreen::kFButton4)
                HandleExit(); // nothing of this controller is touched afterwards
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
            if (HandleDataEvents(event))
                return true;
            break;
        default:
            break;
    }
    // Nothing beneath sees the event; what it carried is freed here.
    AFirmwareEvent::DeallocateData(event);
    return true;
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

bool ASystemModeController::SelectPagePropertyAtIndex(int)
{
    return false;
}

int ASystemModeController::MinPropertyIndex() const
{
    return 0;
}

int ASystemModeController::SelectedPropertyIndex() const
{
    return 0;
}

bool ASystemModeController::SetSelectedProperty(const DataInfo*, bool, bool)
{
    return false;
}

bool ASystemModeController::WantsChildMode(MajorMode)
{
    return false;
}
