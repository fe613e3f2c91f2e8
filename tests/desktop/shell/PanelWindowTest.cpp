#include "PanelFixture.h"
#include "ToolkitErrors.h"

#include "desktop/shell/library/AMultiRootFileTreeView.h"
#include "desktop/shell/panel/ASimLCD.h"
#include "desktop/shell/panel/ATandorBackground.h"
#include "desktop/shell/panel/ATandorView.h"
#include "desktop/shell/app/ATandorWindow.h"

#include <filesystem>
#include <fstream>

using namespace PanelTest;

// The real window as the program opens it; its picture is written into the build folder so
// anyone can look at the panel.
TEST_F(PanelFixture, TheWindowShowsThePanelWithLcdAndFileTree)
{
    TestSupport::KeepXErrorsFromEndingTheProcess();
    ATandorBackground::ResetPlazmInfo();
    const std::string patterns = fHome / "Documents/Tandor/patterns";
    std::filesystem::create_directories(patterns + "/Grooves");
    for (const char* name : {"Backbeat.tnpt", "Breaks.tnpt", "Grooves/Shuffle.tnpt", "Grooves/Swing.tnpt"})
        std::ofstream(patterns + "/" + name) << "x";

    ATandorWindow window;
    window.setBounds(100, 100, 1030, 770);
    window.setVisible(true);
    ATandorView* view = window.View();
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(juce::StringArray({"File", "Edit", "Transport", "Mode", "View"}), window.getMenuBarNames());
    EXPECT_EQ(juce::Rectangle<int>(320, 32, 500, 240), view->Lcd()->getBounds());

    view->BrowsePatterns();
    juce::TreeViewItem* root = view->FileTree()->getRootItem()->getSubItem(0);
    ASSERT_NE(nullptr, root);
    root->setOpen(true);
    for (int i = 0; i < 200 && root->getNumSubItems() < 3; ++i)
        Pump(10);
    if (root->getNumSubItems() > 0)
        root->getSubItem(0)->setOpen(true);
    fLeds.LightLed("Pattern", true, 0);
    fLeds.LightLed("pad4", true, 0);
    fLeds.LightLed("track1", true, 0);
    fLeds.LightLed("Play", true, 0);
    Pump(300);

    const juce::Image shot = window.createComponentSnapshot(window.getLocalBounds());
    EXPECT_EQ(1030, shot.getWidth());
    EXPECT_EQ(770, shot.getHeight());
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile("tandor-window.png");
    out.deleteFile();
    {
        juce::FileOutputStream stream(out);
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(shot, stream));
    }
    EXPECT_TRUE(out.existsAsFile());

    // The title bar, right of its buttons, carries the program's name in light letters.
    EXPECT_EQ(juce::String("Tandor Virazov"), window.getName());
    int lettering = 0;
    for (int y = 0; y < 19; ++y)
        for (int x = 80; x < shot.getWidth(); ++x)
            lettering += shot.getPixelAt(x, y).getBrightness() > 0.5f ? 1 : 0;
    EXPECT_GT(lettering, 40);

    // The View menu lists the skins by store, then the about entry.
    const juce::PopupMenu viewMenu = window.getMenuForIndex(4, "View");
    juce::PopupMenu::MenuItemIterator items(viewMenu);
    ASSERT_TRUE(items.next());
    EXPECT_EQ(juce::String("Plazm Mode"), items.getItem().text);
    window.menuItemSelected(1, 4);
    bool aboutShown = false;
    for (juce::Component* child : view->getChildren())
        aboutShown = aboutShown || child->getName() == "About Screen";
    EXPECT_TRUE(aboutShown);
    ATandorBackground::ResetPlazmInfo();
}

// Tab and Shift+Tab are the panel's cursor keys: they reach the firmware and leave the keyboard
// focus on the panel, so the arrow keys that follow step the selected value instead of moving
// some other part of the window (the file tree's selection).
TEST_F(PanelFixture, TabKeepsTheArrowKeysOnThePanel)
{
    TestSupport::KeepXErrorsFromEndingTheProcess();
    ATandorWindow window;
    window.setBounds(100, 100, 1030, 770);
    window.setVisible(true);
    ATandorView* view = window.View();
    ASSERT_NE(nullptr, view);
    Pump(100);
    view->grabKeyboardFocus();
    juce::ComponentPeer* peer = window.getPeer();
    ASSERT_NE(nullptr, peer);
    Take();
    struct Case
    {
        juce::KeyPress tab;
        int presses;
    };
    const juce::KeyPress up(juce::KeyPress::upKey);
    const juce::KeyPress down(juce::KeyPress::downKey);
    const Case cases[] = {
        {juce::KeyPress(juce::KeyPress::tabKey), 12},
        {juce::KeyPress(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0), 12},
    };
    for (const Case& c : cases)
    {
        for (int press = 1; press <= c.presses; ++press)
        {
            SCOPED_TRACE(c.tab.getTextDescription() + " x" + juce::String(press));
            peer->handleKeyPress(c.tab);
            const juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
            EXPECT_EQ(view, focused) << (focused != nullptr ? focused->getName() : juce::String("nothing"));
            peer->handleKeyPress(up);
            peer->handleKeyPress(down);
            const std::vector<Seen> seen = Take();
            ASSERT_EQ(3u, seen.size());
            EXPECT_EQ(juce::KeyPress::tabKey, seen[0].data);
            EXPECT_EQ(juce::KeyPress::upKey, seen[1].data);
            EXPECT_EQ(juce::KeyPress::downKey, seen[2].data);
            for (const Seen& s : seen)
                EXPECT_EQ(KeyPress, s.type);
        }
    }
}
