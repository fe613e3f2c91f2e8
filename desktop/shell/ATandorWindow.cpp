/*
 * Builds the main window around the panel view. The window owns the view, the command manager
 * whose commands serve both the keys and the in-window menu bar, and the View menu's skin items.
 * Command menus are filled from command numbers. The View menu is rebuilt each time it opens from
 * the skin list and the saved choice, and menuItemSelected maps its item numbers back to pack and
 * skin names. The destructor undoes the constructor in roughly reverse order.
 */
#include "desktop/shell/ATandorWindow.h"

#include "desktop/shell/AFirmwareLink.h"
#include "desktop/shell/ATandorBackground.h"
#include "desktop/shell/ATandorView.h"

namespace
{
    const char* const kApplicationName = "Tandor Virazov";
}

ATandorWindow::ATandorWindow()
    : juce::DocumentWindow(kApplicationName, juce::Colours::black, juce::DocumentWindow::allButtons, true)
{
    fMountWatcher.Start();
    fCommandManager = std::make_unique<juce::ApplicationCommandManager>();
    auto* view = new ATandorView(this);
    // The view is registered and made first target, so key presses and menu commands try it before
    // the application.
    fCommandManager->registerAllCommandsForTarget(view);
    if (auto* app = juce::JUCEApplication::getInstance())
        fCommandManager->registerAllCommandsForTarget(app);
    fCommandManager->setFirstCommandTarget(view);
    addKeyListener(fCommandManager->getKeyMappings());
    setResizable(false, false);
    setUsingNativeTitleBar(false);
    // The window owns the view from here and resizes itself to fit it.
    setContentOwned(view, true);
    // No global menu bar on this platform: the menus sit inside the window, above the panel.
    setMenuBar(this, kMenuBarHeight);
    setLookAndFeel(&fTitleBarLookAndFeel);
    setTitleBarButtonsRequired(juce::DocumentWindow::allButtons, true);
    setTitleBarHeight(17);
    setTitleBarTextCentred(false);
}

ATandorWindow::~ATandorWindow()
{
    // The view goes first, while the command manager it was registered with still exists.
    clearContentComponent();
    // The menu bar is detached before the command manager its items refer to is freed.
    setMenuBar(nullptr);
    fCommandManager.reset();
    // The look-and-feel pointer is cleared before the member it points to is destroyed with the
    // window.
    setLookAndFeel(nullptr);
    fMountWatcher.Stop();
}

ATandorView* ATandorWindow::View() const
{
    return dynamic_cast<ATandorView*>(getContentComponent());
}

void ATandorWindow::focusGained(FocusChangeType)
{
    // Passing focus to the content lets key presses reach the view's key mappings.
    if (auto* content = getContentComponent())
        content->grabKeyboardFocus();
}

void ATandorWindow::closeButtonPressed()
{
    // Only asks the application to quit; the window is not closed here.
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

juce::StringArray ATandorWindow::getMenuBarNames()
{
    return {"File", "Edit", "Transport", "Mode", "View"};
}

juce::PopupMenu ATandorWindow::getMenuForIndex(int menuIndex, const juce::String&)
{
    juce::PopupMenu menu;
    auto* commands = fCommandManager.get();
    // Menu indices follow the order of getMenuBarNames: 0 File, 1 Edit, 2 Transport, 3 Mode, 4
    // View.
    switch (menuIndex)
    {
    case 0:
        menu.addCommandItem(commands, 0x2202);
        menu.addCommandItem(commands, 0x2203);
        menu.addCommandItem(commands, 0x2204);
        menu.addSeparator();
        menu.addCommandItem(commands, 0x2205);
        menu.addSeparator();
        menu.addCommandItem(commands, 0x2207);
        break;
    case 1:
        menu.addCommandItem(commands, 0x2206);
        break;
    case 2:
        menu.addCommandItem(commands, 0x3000);
        menu.addCommandItem(commands, 0x3002);
        menu.addCommandItem(commands, 0x3001);
        menu.addSeparator();
        menu.addCommandItem(commands, 0x3005);
        menu.addCommandItem(commands, 0x3004);
        menu.addCommandItem(commands, 0x3003);
        break;
    case 3:
    {
        menu.addCommandItem(commands, 0x2208);
        menu.addSeparator();
        for (int id : {0x2209, 0x220A, 0x220B, 0x220C, 0x220D})
            menu.addCommandItem(commands, id);
        menu.addSeparator();
        for (int id : {0x220E, 0x220F, 0x2210, 0x2211})
            menu.addCommandItem(commands, id);
        menu.addSeparator();
        juce::PopupMenu fx;
        for (int id : {0x2212, 0x2213, 0x2214, 0x2215})
            fx.addCommandItem(commands, id);
        menu.addSubMenu("FX Mode", fx);
        break;
    }
    case 4:
    {
        std::string savedPack;
        std::string savedMode;
        AFirmwareLink::PlazmMode(savedPack, savedMode);
        // Item numbers are reassigned on every opening, so only the latest map is valid for
        // menuItemSelected.
        fPlazmMenuItems.clear();
        // The map sorts the store submenus by name. Item numbers follow list order, so [User/Blue,
        // Factory/Black] gives Blue 2 and Black 3, with the "Factory" submenu shown first.
        std::map<std::string, juce::PopupMenu> stores;
        // Number 1 is kept for the About item; skins count from 2.
        int nextId = 2;
        for (auto it = ATandorBackground::PlazmInfoBegin(); it != ATandorBackground::PlazmInfoEnd(); ++it)
        {
            const std::string store = it->file.GetFilesystem().GetName();
            // A skin is ticked only when both its store and its name equal the saved pack and
            // mode.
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
    // Only the View menu carries plain numbered items; the other menus hold command items.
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
    const auto found = fPlazmMenuItems.find(itemId);
    if (found != fPlazmMenuItems.end())
        view->SetPlazmMode(found->second.first, found->second.second);
}
