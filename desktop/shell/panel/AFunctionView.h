#pragma once

#include "desktop/shell/panel/ACommandKeysView.h"

// The function-key strip F1 to F4 (commands 0x3100 to 0x3103). The panel builds it but keeps it
// hidden: the soft keys are drawn on the LCD and clicked there.
class AFunctionView : public ACommandKeysView
{
public:
    AFunctionView();
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    juce::Button* fKeys[4];
};
