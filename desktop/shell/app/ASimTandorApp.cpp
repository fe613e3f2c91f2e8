#include "desktop/shell/app/ASimTandorApp.h"

#include "desktop/shell/app/AFirmwareLink.h"
#include "desktop/shell/app/APanelFrameRate.h"
#include "desktop/shell/app/AXEventDrain.h"
#include "desktop/shell/panel/ATandorView.h"
#include "desktop/shell/app/ATandorWindow.h"
#include "desktop/shell/app/Version.h"
#include "base/util/Utility.h"

ASimTandorApp::ASimTandorApp() = default;
ASimTandorApp::~ASimTandorApp() = default;

void ASimTandorApp::initialise(const juce::String&)
{
    // Made before the firmware starts the audio: JUCE's desktop may run a child process when
    // it is made (asking the system for its theme), and forking the whole program while the
    // audio thread runs stalls that thread and write-protects every page it then touches.
    APanelFrameRate::Cap();
    AXEventDrain::Install();
    AFirmwareLink::Initialize();
    fWindow = std::make_unique<ATandorWindow>();
    fWindow->setBounds(100, 100, 1030, 770);
    fWindow->setVisible(true);
    Version::DoCheck(fWindow.get());
}

void ASimTandorApp::systemRequestedQuit()
{
    if (fWindow != nullptr)
        if (auto* view = fWindow->View())
            view->stopTimer();
    AFirmwareLink::Shutdown();
}

void ASimTandorApp::shutdown()
{
    Version::StopCheck();
    fWindow.reset();
    AFirmwareLink::CleanUp();
}

const juce::String ASimTandorApp::getApplicationName()
{
    return "Tandor Virazov";
}

const juce::String ASimTandorApp::getApplicationVersion()
{
    return Utility::VersionString();
}
