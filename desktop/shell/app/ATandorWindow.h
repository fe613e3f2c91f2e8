#pragma once

#include "desktop/shell/library/AMountWatcher.h"
#include "desktop/shell/app/ATitleBarLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

class ATandorView;

// The program's one window: holds the front panel, owns the command manager through which
// menus and keys reach the panel's commands, carries the menu bar (File, Edit, Transport, Mode,
// View) inside the window, watches mounted volumes and draws its own title bar.
class ATandorWindow : public juce::DocumentWindow, public juce::MenuBarModel
{
public:
    ATandorWindow();
    ~ATandorWindow() override;

    void focusGained(FocusChangeType cause) override;
    void closeButtonPressed() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int menuIndex, const juce::String& menuName) override;
    void menuItemSelected(int itemId, int menuIndex) override;

    ATandorView* View() const;
    juce::ApplicationCommandManager& CommandManager() { return *fCommandManager; }

    static constexpr int kMenuBarHeight = 20;

private:
    std::unique_ptr<juce::ApplicationCommandManager> fCommandManager;
    std::map<int, std::pair<std::string, std::string>> fPlazmMenuItems;
    ATitleBarLookAndFeel fTitleBarLookAndFeel;
    AMountWatcher fMountWatcher;
};
