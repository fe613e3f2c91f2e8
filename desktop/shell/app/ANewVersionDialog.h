#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

// The content of the "Update Available" dialog: the offered version, "Later", a button that
// opens the product page, and "Skip this version" (remembered in the system settings when the
// dialog goes away).
class ANewVersionDialog : public juce::Component, public juce::Button::Listener
{
public:
    explicit ANewVersionDialog(const std::string& version);
    ~ANewVersionDialog() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    juce::ToggleButton& SkipToggle() { return *fSkipToggle; }
    juce::Button& LaterButton() { return *fLaterButton; }

private:
    std::string fVersion;
    bool fSkipVersion = false;
    std::unique_ptr<juce::TextButton> fLaterButton;
    std::unique_ptr<juce::Label> fMessageLabel;
    std::unique_ptr<juce::TextButton> fProductPageButton;
    std::unique_ptr<juce::ToggleButton> fSkipToggle;
    std::unique_ptr<juce::Label> fNewVersionLabel;
    std::unique_ptr<juce::Label> fVersionDisplay;
};
