/*
 * Checks that capping the panel's frame rate rewrites the frequencies in the toolkit's display
 * list, and that a window shown after the cap still repaints.
 */
#include "desktop/shell/app/APanelFrameRate.h"

#include "ToolkitErrors.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace
{
    juce::Displays& Displays()
    {
        // The toolkit hands out the display list read-only; the tests cast that away to plant
        // displays and restore the saved list afterwards.
        return const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays());
    }

    // Counts the times the toolkit paints it.
    class PaintCounter : public juce::Component
    {
    public:
        void paint(juce::Graphics& g) override
        {
            g.fillAll(juce::Colours::black);
            ++fPaints;
        }
        int fPaints = 0;
    };
}

TEST(PanelFrameRate, NoDisplayPaintsThePanelFasterThanItsCap)
{
    TestSupport::KeepXErrorsFromEndingTheProcess();
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Displays& displays = Displays();
    const juce::Array<juce::Displays::Display> saved = displays.displays;

    struct Row
    {
        std::optional<double> reported;
        double painted;
    };
    // With a cap of 30, a missing or zero frequency becomes 30, 24 stays as it is, and 60 or 144
    // comes down to 30.
    const Row rows[] = {{std::nullopt, 30.0}, {0.0, 30.0}, {24.0, 24.0}, {30.0, 30.0}, {60.0, 30.0}, {144.0, 30.0}};
    displays.displays.clear();
    for (const Row& row : rows)
    {
        juce::Displays::Display display;
        display.verticalFrequencyHz = row.reported;
        displays.displays.add(display);
    }
    APanelFrameRate::Cap(30.0);
    for (int i = 0; i < displays.displays.size(); ++i)
        EXPECT_EQ(rows[i].painted, displays.displays[i].verticalFrequencyHz.value_or(-1.0)) << "row " << i;
    displays.displays = saved;
}

TEST(PanelFrameRate, AWindowOpenedAfterTheCapStillPaintsWhatChanged)
{
    TestSupport::KeepXErrorsFromEndingTheProcess();
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Displays& displays = Displays();
    const juce::Array<juce::Displays::Display> saved = displays.displays;
    APanelFrameRate::Cap();

    PaintCounter window;
    window.setBounds(40, 40, 120, 80);
    window.addToDesktop(0);
    window.setVisible(true);
    // Pumps in 10 ms slices, up to 400 of them, until the paint count passes before, and returns
    // whether it did.
    auto pumpUntilPainted = [&window](int before) {
        for (int i = 0; i < 400 && window.fPaints == before; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        return window.fPaints > before;
    };
    EXPECT_TRUE(pumpUntilPainted(0));
    window.repaint();
    // A repaint asked for after the first paint must also arrive, so the cap does not stop later
    // changes from being drawn.
    EXPECT_TRUE(pumpUntilPainted(window.fPaints));
    window.removeFromDesktop();
    displays.displays = saved;
}
