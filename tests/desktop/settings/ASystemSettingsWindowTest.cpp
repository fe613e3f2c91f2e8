/*
 * Checks the window that hosts the system settings view: its fixed size and hidden start, that
 * Escape and the close button both write the settings document before the window goes, that each
 * Open makes a separate window and view, and that focus passes on to the view. Windows are held
 * through SafePointer, which turns null once the window deletes itself, so each close can be
 * observed.
 */
#include "SettingsFixture.h"

#include "desktop/settings/ASystemSettingsView.h"
#include "desktop/settings/ASystemSettingsWindow.h"

#include <fstream>
#include <sstream>

using namespace SettingsTest;

namespace
{
    class SystemSettingsWindow : public Fixture
    {
    protected:
        // Reads the whole settings file as text; a missing file reads as an empty string, because
        // nothing comes from the unopened stream.
        std::string Document() const
        {
            std::ifstream in(SettingsFile());
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        }
    };
}

TEST_F(SystemSettingsWindow, HoldsTheFullViewAtAFixedSize)
{
    // Built directly, the window sits on the desktop but stays hidden. closeButtonPressed deletes
    // it at once, as the null SafePointer after it shows.
    juce::Component::SafePointer<ASystemSettingsWindow> window(new ASystemSettingsWindow());
    EXPECT_EQ(juce::String("SystemSettings"), window->getName());
    EXPECT_TRUE(window->isOnDesktop());
    EXPECT_FALSE(window->isVisible()); // the opener shows it
    EXPECT_FALSE(window->isResizable());
    auto* view = dynamic_cast<ASystemSettingsView*>(window->getContentComponent());
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(320, view->getWidth());
    EXPECT_EQ(520, view->getHeight());
    EXPECT_GE(window->getWidth(), 320);
    EXPECT_GE(window->getHeight(), 520);
    window->closeButtonPressed();
    EXPECT_EQ(nullptr, window.getComponent());
}

TEST_F(SystemSettingsWindow, EscapeAndTheCloseButtonWriteTheDocumentAndClose)
{
    for (bool escape : {true, false})
    {
        SCOPED_TRACE(escape ? "escape" : "close button");
        // Removes the document first, so any element found afterwards can only have come from this
        // close.
        std::remove(SettingsFile().c_str());
        juce::Component dummy;
        dummy.setBounds(0, 0, 800, 600);
        juce::Component::SafePointer<ASystemSettingsWindow> window(ASystemSettingsWindow::Open(dummy));
        ASSERT_TRUE(window->isVisible());
        Pump(); // the new window's own events first, as a user's click comes after them
        // A value the document does not hold yet, so the close has something to write.
        Settings().SetDefaultPpq(escape ? 240 : 480);
        if (escape)
            static_cast<juce::Component&>(*window).keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
        else
            window->getCloseButton()->triggerClick();
        // Both close by a posted message, which a busy machine may take a while to reach.
        for (int i = 0; i < 200 && window != nullptr; ++i)
            Pump(10);
        // The loop waits through up to 200 pumps of 10 ms and stops as soon as the window is gone.
        // Then the window must be gone and the document must hold the PPQ set just before the
        // close.
        EXPECT_EQ(nullptr, window.getComponent());
        const std::string document = Document();
        EXPECT_NE(std::string::npos, document.find("<SystemSettings>")) << document;
        EXPECT_NE(std::string::npos, document.find(escape ? "<Ppq>240</Ppq>" : "<Ppq>480</Ppq>")) << document;
    }
}

TEST_F(SystemSettingsWindow, TwoOpeningsGiveTwoWindows)
{
    juce::Component owner;
    owner.setBounds(0, 0, 800, 600);
    juce::Component::SafePointer<ASystemSettingsWindow> first(ASystemSettingsWindow::Open(owner));
    // Changed between the two openings, so the second view must read the settings as they are when
    // it opens.
    Settings().SetPitchBendRange(3);
    juce::Component::SafePointer<ASystemSettingsWindow> second(ASystemSettingsWindow::Open(owner));
    ASSERT_NE(first.getComponent(), second.getComponent());
    EXPECT_NE(first->getContentComponent(), second->getContentComponent());
    EXPECT_EQ(3.0, SettingsTest::Must<juce::Slider>(*second->getContentComponent(), "pitch bend range slider").getValue());

    // Closing one of two windows still writes the document and leaves the other window open.
    std::remove(SettingsFile().c_str());
    first->closeButtonPressed();
    EXPECT_EQ(nullptr, first.getComponent());
    EXPECT_NE(nullptr, second.getComponent());
    EXPECT_NE(std::string::npos, Document().find("<SystemSettings>"));
    second->closeButtonPressed();
    EXPECT_EQ(nullptr, second.getComponent());
}

TEST_F(SystemSettingsWindow, TheViewTakesTheKeyboardFocus)
{
    juce::Component owner;
    owner.setBounds(0, 0, 800, 600);
    juce::Component::SafePointer<ASystemSettingsWindow> window(ASystemSettingsWindow::Open(owner));
    // Lets the view accept focus, then checks that the window hands its own focus on to the view.
    window->getContentComponent()->setWantsKeyboardFocus(true);
    window->focusGained(juce::Component::focusChangedDirectly);
    EXPECT_TRUE(window->getContentComponent()->hasKeyboardFocus(true));
    window->closeButtonPressed();
}
