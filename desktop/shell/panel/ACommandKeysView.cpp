/*
 * Holds owned panel keys paired with command IDs. A click finds the clicked key in that list and
 * invokes its ID on the delegate at once.
 */
#include "desktop/shell/panel/ACommandKeysView.h"

#include "desktop/shell/panel/APanelImages.h"
#include "desktop/shell/keys/APlainFallbackImageButton.h"

ACommandKeysView::ACommandKeysView(const juce::String& name) : juce::Component(name)
{
}

ACommandKeysView::~ACommandKeysView()
{
    // The view owns every key added, whether built here or elsewhere, and deletes each one when it
    // goes.
    for (auto& key : fKeys)
    {
        delete key.first;
        key.first = nullptr;
    }
}

juce::Button* ACommandKeysView::AddImageKey(const char* componentName, const char* stem, const char* label,
                                            int commandId)
{
    auto* button = new APlainFallbackImageButton(componentName, label);
    const juce::String name(stem);
    const juce::Image off = APanelImages::Get((name + "_off").toRawUTF8());
    // The normal and hover pictures are both "_off", and "_down" shows while the key is pressed.
    APanelImages::SetButtonImages(*button, off, off, APanelImages::Get((name + "_down").toRawUTF8()));
    return AddKey(button, commandId);
}

juce::Button* ACommandKeysView::AddKey(juce::Button* key, int commandId)
{
    addAndMakeVisible(key);
    key->addListener(this);
    key->setMouseClickGrabsKeyboardFocus(false);
    // The key joins the list only after it is wired, and buttonClicked searches the list in
    // creation order.
    fKeys.emplace_back(key, commandId);
    return key;
}

void ACommandKeysView::paint(juce::Graphics&)
{
}

void ACommandKeysView::buttonClicked(juce::Button* button)
{
    if (fCommandDelegate == nullptr)
        return;
    for (const auto& key : fKeys)
        if (key.first == button)
        {
            juce::ApplicationCommandTarget::InvocationInfo info(key.second);
            info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::direct;
            // Passing false makes the call synchronous, so the command has run before the click
            // handler returns.
            fCommandDelegate->invoke(info, false);
            return;
        }
}
