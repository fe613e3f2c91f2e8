#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// A transparent group of panel keys whose clicks invoke commands on a command target
// (directly and synchronously, not as key presses): the base of the mute/solo, transport and
// bank views. Without a target a click invokes nothing.
class ACommandKeysView : public juce::Component, public juce::Button::Listener
{
public:
    explicit ACommandKeysView(const juce::String& name);
    ~ACommandKeysView() override;

    void SetCommandDelegate(juce::ApplicationCommandTarget* target) { fCommandDelegate = target; }
    juce::ApplicationCommandTarget* CommandDelegate() const { return fCommandDelegate; }

    void paint(juce::Graphics& g) override;
    void buttonClicked(juce::Button* button) override;

protected:
    // Adds an owned image button with its two pictures ("<stem>_off", "<stem>_down").
    juce::Button* AddImageKey(const char* componentName, const char* stem, const char* label, int commandId);
    // Adds an owned key built elsewhere.
    juce::Button* AddKey(juce::Button* key, int commandId);

private:
    juce::ApplicationCommandTarget* fCommandDelegate = nullptr;
    std::vector<std::pair<juce::Button*, int>> fKeys; // owned, in creation order
};
