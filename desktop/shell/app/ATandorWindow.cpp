/*
 * Builds the main window around the front-panel view. The constructor registers the commands of
 * the view and of the application with one command manager, makes the view the first target, and
 * routes key presses through the manager's key mappings. The window serves as its own menu bar
 * model. Most menus are command items, whose text, shortcut and enabled state come from those
 * targets. The View menu is rebuilt from the plazm list each time it opens, and its ids are
 * recorded so that menuItemSelected can map a choice back to a store and mode.
 */
#include "desktop/shell/app/ATandorWindow.h"

#include "desktop/shell/app/AFirmwareLink.h"
#include "desktop/shell/panel/ATandorBackground.h"
#include "desktop/shell/panel/ATandorView.h"
#include "desktop/shell/panel/TandorCommandId.h"

namespace
{
    const char* const kApplicationName = "Tandor Virazov";
}

ATandorWindow::ATandorWindow()
    : juce::DocumentWindow(kApplicationName, juce::Colours::black, juce::DocumentWindow::allButtons, true)
{
    // Started first and stopped last, so volumes are watched for the window's whole life.
    fMountWatcher.Start();
    fCommandManager = std::make_unique<juce::ApplicationCommandManager>();
    // A raw pointer, because setContentOwned below hands ownership to the window; the commands
    // must be registered while the pointer is still at hand.
    auto* view = new ATandorView(this);
    fCommandManager->registerAllCommandsForTarget(view);
    if (auto* app = juce::JUCEApplication::getInstance())
        fCommandManager->registerAllCommandsForTarget(app);
    // Commands are looked up on the view first.
    fCommandManager->setFirstCommandTarget(view);
    addKeyListener(fCommandManager->getKeyMappings());
    setResizable(false, false);
    setUsingNativeTitleBar(false);
    // From here on the window deletes the view, and the window is sized to fit it.
    setContentOwned(view, true);
    // No global menu bar on this platform: the menus sit inside the window, above the panel.
    setMenuBar(this, kMenuBarHeight);
    // The look-and-feel is a member, so the destructor must detach it before the member is
    // destroyed; the base window is torn down after its members.
    setLookAndFeel(&fTitleBarLookAndFeel);
    setTitleBarButtonsRequired(juce::DocumentWindow::allButtons, true);
    setTitleBarHeight(17);
    setTitleBarTextCentred(false);
}

ATandorWindow::~ATandorWindow()
{
    // The view is deleted before the command manager, which still has it registered, and the
    // look-and-feel is detached before the member goes away.
    clearContentComponent();
    setMenuBar(nullptr);
    fCommandManager.reset();
    setLookAndFeel(nullptr);
    fMountWatcher.Stop();
}

ATandorView* ATandorWindow::View() const
{
    // Null once the content is cleared, or if the content is not the panel view.
    return dynamic_cast<ATandorView*>(getContentComponent());
}

void ATandorWindow::focusGained(FocusChangeType)
{
    // Passes focus straight on to the panel so that keys reach it.
    if (auto* content = getContentComponent())
        content->grabKeyboardFocus();
}

void ATandorWindow::closeButtonPressed()
{
    // Routes the close button through the application's quit path, which stops the view's timer
    // and shuts the firmware down, instead of deleting the window.
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

juce::StringArray ATandorWindow::getMenuBarNames()
{
    // The positions 0 to 4 here are the indices that the switch below and menuItemSelected test.
    return {"File", "Edit", "Transport", "Mode", "View"};
}

juce::PopupMenu ATandorWindow::getMenuForIndex(int menuIndex, const juce::String&)
{
    juce::PopupMenu menu;
    auto* commands = fCommandManager.get();
    switch (menuIndex)
    {
    case 0:
        menu.addCommandItem(commands, kCommandNew);
        menu.addCommandItem(commands, kCommandSave);
        menu.addCommandItem(commands, kCommandRename);
        menu.addSeparator();
        menu.addCommandItem(commands, kCommandDelete);
        menu.addSeparator();
        menu.addCommandItem(commands, kCommandInsertCopy);
        break;
    case 1:
        menu.addCommandItem(commands, kCommandUndo);
        break;
    case 2:
        menu.addCommandItem(commands, kCommandPlay);
        menu.addCommandItem(commands, kCommandStop);
        menu.addCommandItem(commands, kCommandRecord);
        menu.addSeparator();
        menu.addCommandItem(commands, kCommandSeekForward);
        menu.addCommandItem(commands, kCommandSeekBackward);
        menu.addCommandItem(commands, kCommandSeekToBeginning);
        break;
    case 3:
    {
        menu.addCommandItem(commands, kCommandEdit);
        menu.addSeparator();
        for (int id : {kCommandSongMode, kCommandPatternMode, kCommandKitMode, kCommandInstrumentMode, kCommandSampleMode})
            menu.addCommandItem(commands, id);
        menu.addSeparator();
        for (int id : {kCommandMixxMode, kCommandKitQuickEdit, kCommandPatternQuickCreate, kCommandSongQuickCreate})
            menu.addCommandItem(commands, id);
        menu.addSeparator();
        juce::PopupMenu fx;
        for (int id : {kCommandDelayMode, kCommandReverbMode, kCommandCompEqMode, kCommandFreakMode})
            fx.addCommandItem(commands, id);
        menu.addSubMenu("FX Mode", fx);
        break;
    }
    case 4:
    {
        std::string savedPack;
        std::string savedMode;
        AFirmwareLink::PlazmMode(savedPack, savedMode);
        // Ids from an earlier opening are dropped, so each id refers to the list as it is now.
        fPlazmMenuItems.clear();
        std::map<std::string, juce::PopupMenu> stores;
        // Id 1 is kept for About, so plazm entries are numbered from 2: with three entries, they
        // get 2, 3 and 4.
        int nextId = 2;
        for (auto it = ATandorBackground::PlazmInfoBegin(); it != ATandorBackground::PlazmInfoEnd(); ++it)
        {
            // Entries are grouped by the name of their filesystem; because std::map orders its
            // keys, the submenus appear sorted by store name.
            const std::string store = it->file.GetFilesystem().GetName();
            // An entry is ticked only when both its mode and its store match the saved pair.
            const bool ticked = it->name == savedMode && store == savedPack;
            stores[store].addItem(nextId, it->name, true, ticked);
            fPlazmMenuItems[nextId] = {store, it->name};
            ++nextId;
        }
        juce::PopupMenu skins;
        for (auto& store : stores)
            skins.addSubMenu(store.first, store.second);
        menu.addSubMenu("Plazm Mode", skins);
        menu.addSeparator();
        menu.addItem(1, juce::String("About ") + kApplicationName, true, false);
        break;
    }
    default:
        break;
    }
    return menu;
}

void ATandorWindow::menuItemSelected(int itemId, int menuIndex)
{
    // Items in the other menus are command items that the command manager carries out itself, and
    // their ids are command ids, so they are never matched against About or the plazm ids.
    if (menuIndex != 4)
        return;
    ATandorView* view = View();
    if (view == nullptr)
        return;
    if (itemId == 1)
    {
        view->ShowAboutPage();
        return;
    }
    // Ids with no recorded entry are ignored.
    const auto found = fPlazmMenuItems.find(itemId);
    if (found != fPlazmMenuItems.end())
        view->SetPlazmMode(found->second.first, found->second.second);
}
