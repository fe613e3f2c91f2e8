#pragma once

#include "desktop/shell/panel/ACommandKeysView.h"

// The bank up and down keys: commands 0x3200 and 0x3201 on the front-panel view.
class ABankView : public ACommandKeysView
{
public:
    ABankView();
    void resized() override;

private:
    juce::Button* fBankUpButton;
    juce::Button* fBankDownButton;
};
