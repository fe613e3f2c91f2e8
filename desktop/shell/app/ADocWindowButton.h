#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A title-bar button drawn from three 17 x 13 pictures: off, highlighted (mouse over) and
// pressed. It never takes the keyboard focus.
class ADocWindowButton : public juce::Button
{
public:
    ADocWindowButton(const char* componentName, const char* offImage, const char* hilitImage, const char* pressImage);
    void resized() override {}
    void paintButton(juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

private:
    juce::Image fOffImage, fHilitImage, fPressImage;
};
