/*
 * Builds the settings window around the reduced plug-in view when the settings report plug-in
 * mode, and around the full view otherwise, including when there are no settings. Closing by
 * button or by escape ends in closeButtonPressed. That call writes the persistent settings when
 * both the file manager and the settings exist, logs any std::exception, and deletes the window.
 */
#include "desktop/settings/ASystemSettingsWindow.h"

#include "desktop/settings/APlugInSystemSettingsView.h"
#include "desktop/settings/ASettingsControls.h"
#include "desktop/settings/ASystemSettingsView.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/storage/AHardwareFileManager.h"

#include <exception>
#include <iostream>

ASystemSettingsWindow::ASystemSettingsWindow()
    : juce::DialogWindow("SystemSettings", juce::Colours::black, true, true)
{
    ASystemSettings* settings = ASettingsControls::Settings();
    juce::Component* view = nullptr;
    if (settings != nullptr && settings->IsPlugInMode())
        view = new APlugInSystemSettingsView();
    else
        view = new ASystemSettingsView();
    setResizable(false, false);
    // The window owns the view and resizes to fit it, so Open centres the window at the view's
    // size.
    setContentOwned(view, true);
}

ASystemSettingsWindow::~ASystemSettingsWindow()
{
    clearContentComponent();
}

void ASystemSettingsWindow::focusGained(juce::Component::FocusChangeType)
{
    if (juce::Component* content = getContentComponent())
        content->grabKeyboardFocus();
}

void ASystemSettingsWindow::closeButtonPressed()
{
    try
    {
        AHardwareFileManager* manager = AFirmware::HardwareFileManagerSingleton();
        ASystemSettings* settings = ASettingsControls::Settings();
        if (manager != nullptr && settings != nullptr)
            manager->WritePersistentSettings(settings);
    }
    catch (const std::exception& e)
    {
        std::cerr << "System settings could not be written: " << e.what() << std::endl;
    }
    // Deleting the window deletes its view too; nothing may touch a member after this line.
    delete this;
}

bool ASystemSettingsWindow::escapeKeyPressed()
{
    // The window hides at once, but it is closed later so it is not deleted during its own key
    // handling.
    setVisible(false);
    // The SafePointer becomes null if the window is deleted first, for example by the close
    // button, and the posted close then does nothing.
    juce::Component::SafePointer<ASystemSettingsWindow> window(this);
    juce::MessageManager::callAsync([window] {
        if (window != nullptr)
            window->closeButtonPressed();
    });
    return true;
}

ASystemSettingsWindow* ASystemSettingsWindow::Open(juce::Component& owner)
{
    auto* window = new ASystemSettingsWindow();
    window->centreAroundComponent(&owner, window->getWidth(), window->getHeight());
    window->setAlwaysOnTop(true);
    window->toFront(true);
    window->setVisible(true);
    return window;
}
