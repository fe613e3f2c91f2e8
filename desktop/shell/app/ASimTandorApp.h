#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ATandorWindow;

// The desktop application: brings the firmware up, opens the main window, starts the update
// check, turns every quit request into the firmware's orderly shutdown and tears down in order.
class ASimTandorApp : public juce::JUCEApplication
{
public:
    ASimTandorApp();
    ~ASimTandorApp() override;

    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void systemRequestedQuit() override;

    ATandorWindow* Window() const { return fWindow.get(); }

private:
    std::unique_ptr<ATandorWindow> fWindow;
};
