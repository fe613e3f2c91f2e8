#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The desktop settings window: the full settings view, or the reduced one in plug-in mode.
// Not resizable; the close button and the escape key write the settings document and delete
// the window with its view. Modeless, and it keeps no record of itself: each opening is a
// window of its own that deletes itself.
class ASystemSettingsWindow : public juce::DialogWindow
{
public:
    // Builds the window on the desktop without showing it.
    ASystemSettingsWindow();
    ~ASystemSettingsWindow() override;

    void focusGained(juce::Component::FocusChangeType cause) override;
    void closeButtonPressed() override;

    // Builds a window and shows it in front, centred on `owner`; the window owns itself.
    static ASystemSettingsWindow* Open(juce::Component& owner);

protected:
    // Closes like the close button; after the key's handling, as the window deletes itself.
    bool escapeKeyPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE(ASystemSettingsWindow)
};
