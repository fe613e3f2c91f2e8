#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The desktop about panel: the splash picture, the version, scrolling credits and a link to the
// maker's page. A click on the picture closes it.
class AAboutBox : public juce::Component
{
public:
    AAboutBox();
    ~AAboutBox() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;

    juce::Label& VersionLabel() { return *fVersionLabel; }
    juce::TextEditor& CreditsEditor() { return *fCreditsEditor; }

private:
    std::unique_ptr<juce::HyperlinkButton> fLinkButton;
    std::unique_ptr<juce::Label> fVersionLabel;
    std::unique_ptr<juce::TextEditor> fCreditsEditor;
    juce::Image fSplashImage;
};
