/*
 * Builds four function keys with the same pictures, paints a black strip and places the keys at
 * fixed x positions.
 */
#include "desktop/shell/panel/AFunctionView.h"

#include "desktop/shell/panel/APanelImages.h"
#include "desktop/shell/keys/APlainFallbackImageButton.h"
#include "desktop/shell/panel/TandorCommandId.h"

AFunctionView::AFunctionView() : ACommandKeysView("Function Button View")
{
    const char* names[4] = {"f1", "f2", "f3", "f4"};
    const char* labels[4] = {"F1", "F2", "F3", "F4"};
    for (int i = 0; i < 4; ++i)
    {
        auto* button = new APlainFallbackImageButton(names[i], labels[i]);
        const juce::Image up = APanelImages::Get("functionUp");
        APanelImages::SetButtonImages(*button, up, up, APanelImages::Get("functionDown"));
        // The IDs follow one another from kCommandFunctionButton, so F1 gets that ID plus 0 and F4
        // gets it plus 3.
        fKeys[i] = AddKey(button, kCommandFunctionButton + i);
    }
    setSize(320, 28);
}

void AFunctionView::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
}

void AFunctionView::resized()
{
    const int xs[4] = {39, 164, 294, 422};
    for (int i = 0; i < 4; ++i)
        fKeys[i]->setBounds(xs[i], 1, 47, 26);
}
