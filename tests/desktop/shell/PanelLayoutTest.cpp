/*
 * Checks the panel view's fixed layout: each control's bounds and parent, the glass overlay above
 * the LCD, controls kept hidden with empty bounds, the browse icon per mode, lamp registration,
 * and the master volume mapping. Each test builds a fresh ATandorView after setting the saved
 * master gain to 1.0 and discarding recorded events, so the volume checks start from a known gain.
 * Controls are found among the view's direct children, by component name or by type.
 */
#include "PanelFixture.h"

#include "desktop/shell/library/AMultiRootFileTreeView.h"
#include "desktop/shell/app/AFirmwareLink.h"
#include "desktop/shell/keys/APad.h"
#include "desktop/shell/keys/ARollButton.h"
#include "desktop/shell/panel/ASimLCD.h"
#include "desktop/shell/panel/ATandorView.h"
#include "desktop/shell/keys/ATextButton.h"

#include <cmath>
#include <memory>

using namespace PanelTest;

namespace
{
    // The first direct child of the view with the component name.
    juce::Component* Named(juce::Component& view, const juce::String& name)
    {
        // Only direct children are searched, so keys nested inside sub-views are not found here.
        for (juce::Component* child : view.getChildren())
            if (child->getName() == name)
                return child;
        return nullptr;
    }

    // Returns the first direct child of type T, for controls looked up by type rather than by
    // name.
    template <class T>
    T* OfType(juce::Component& view)
    {
        for (juce::Component* child : view.getChildren())
            if (auto* typed = dynamic_cast<T*>(child))
                return typed;
        return nullptr;
    }

    class PanelLayout : public PanelFixture
    {
    protected:
        void SetUp() override
        {
            PanelFixture::SetUp();
            // The saved gain is set before the view exists, so the view starts its slider from
            // 1.0. Take() then discards any events from setting it.
            AFirmwareLink::SetMasterVolume(1.0f);
            Take();
            fView = std::make_unique<ATandorView>(nullptr);
        }
        void TearDown() override
        {
            // The view is destroyed before the base fixture's teardown runs.
            fView.reset();
            PanelFixture::TearDown();
        }
        std::unique_ptr<ATandorView> fView;
    };
}

TEST_F(PanelLayout, EveryControlSitsWhereThePanelArtExpectsIt)
{
    ATandorView& v = *fView;
    struct Case
    {
        const char* what;
        juce::Component* control;
        juce::Rectangle<int> bounds;
    };
    // Rectangles are in the view's own coordinates, and each control must also be a direct child
    // of the view.
    const Case cases[] = {
        {"mute solo view", Named(v, "mute solo view"), {859, 392, 56, 72}},
        {"pitch slider", Named(v, "pitch slider"), {302, 290, 199, 32}},
        {"mod slider", Named(v, "mod slider"), {726, 290, 199, 32}},
        {"pad 0", v.Pad(0), {226, 559, 101, 103}},
        {"pad 1", v.Pad(1), {275, 473, 97, 114}},
        {"pad 2", v.Pad(2), {326, 559, 101, 103}},
        {"pad 3", v.Pad(3), {373, 473, 102, 113}},
        {"pad 4", v.Pad(4), {422, 559, 101, 103}},
        {"pad 5", v.Pad(5), {518, 559, 102, 103}},
        {"pad 6", v.Pad(6), {566, 474, 96, 116}},
        {"pad 7", v.Pad(7), {613, 559, 101, 103}},
        {"pad 8", v.Pad(8), {662, 474, 96, 120}},
        {"pad 9", v.Pad(9), {709, 559, 101, 103}},
        {"pad 10", v.Pad(10), {758, 474, 99, 115}},
        {"pad 11", v.Pad(11), {805, 559, 101, 103}},
        {"pad 12", v.Pad(12), {901, 559, 101, 103}},
        {"transport view", Named(v, "transport view"), {226, 363, 192, 104}},
        {"bank view", Named(v, "bank view"), {944, 392, 64, 70}},
        {"mix view", Named(v, "Mix View"), {422, 385, 432, 72}},
        {"master volume", Named(v, "master volume slider"), {826, 58, 33, 175}},
        {"Tempo", v.TextButton("Tempo"), {470, 505, 96, 33}},
        {"Song", v.TextButton("Song"), {226, 85, 68, 35}},
        {"Pattern", v.TextButton("Pattern"), {225, 120, 75, 39}},
        {"Kit", v.TextButton("Kit"), {226, 164, 69, 39}},
        {"Inst", v.TextButton("Instrument"), {227, 207, 75, 49}},
        {"Freak", v.TextButton("freak"), {929, 86, 75, 34}},
        {"Delay", v.TextButton("delay"), {929, 116, 69, 36}},
        {"Reverb", v.TextButton("reverb"), {929, 150, 70, 36}},
        {"Bang", v.TextButton("compEq"), {929, 184, 70, 37}},
        {"Plazm", v.TextButton("Plazm"), {929, 219, 67, 39}},
        {"Sample", v.TextButton("Sample"), {912, 329, 98, 38}},
        {"Mixx", v.TextButton("Mixx"), {901, 401, 62, 42}},
        {"roll", v.RollButton(), {855, 474, 71, 86}},
        {"hold", Named(v, "hold button"), {926, 473, 71, 86}},
        {"edit", Named(v, "edit button"), {226, 330, 89, 34}},
        {"save", Named(v, "save button"), {315, 329, 77, 34}},
        {"exit", Named(v, "exit button"), {391, 329, 74, 34}},
        {"undo", Named(v, "undo button"), {466, 329, 74, 34}},
        {"insert/copy", Named(v, "insert/copy button"), {540, 329, 74, 34}},
        {"delete", Named(v, "delete button"), {614, 329, 75, 34}},
        {"export", Named(v, "export button"), {689, 329, 73, 34}},
        {"system", Named(v, "system button"), {762, 329, 75, 34}},
        {"meter", Named(v, "StereoLevelMeter"), {866, 56, 34, 178}},
        {"left peak", Named(v, "left peak label"), {859, 46, 26, 5}},
        {"right peak", Named(v, "right peak"), {879, 46, 26, 5}},
        {"inst icon", Named(v, "browserIcon_inst"), {128, 28, 40, 32}},
        {"kit icon", Named(v, "browserIcon_kit"), {88, 28, 40, 32}},
        {"pattern icon", Named(v, "browserIcon_pattern"), {48, 28, 40, 32}},
        {"sample icon", Named(v, "browserIcon_sample"), {168, 28, 35, 32}},
        {"song icon", Named(v, "browserIcon_song"), {12, 28, 36, 32}},
        {"store link", OfType<juce::HyperlinkButton>(v), {148, 630, 60, 24}},
        {"volume", Named(v, "volume button"), {837, 329, 75, 34}},
        {"lcd", Named(v, "simulated LCD"), {320, 32, 500, 240}},
        {"file tree", OfType<AMultiRootFileTreeView>(v), {11, 65, 196, 557}},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(nullptr, c.control) << c.what;
        EXPECT_EQ(c.bounds, c.control->getBounds()) << c.what;
        EXPECT_EQ(&v, c.control->getParentComponent()) << c.what;
    }
    // The two peak click areas share a name; the left one comes first.
    int peakButtons = 0;
    // Both peak click areas are named "new button". Child order tells them apart: the first is at
    // x 864 and the second at x 884.
    for (juce::Component* child : v.getChildren())
        if (child->getName() == "new button")
        {
            EXPECT_EQ(peakButtons++ == 0 ? juce::Rectangle<int>(864, 42, 17, 13) : juce::Rectangle<int>(884, 42, 17, 13),
                      child->getBounds());
        }
    EXPECT_EQ(2, peakButtons);
}

TEST_F(PanelLayout, TheGlassLiesOverTheLcdAndPassesClicksThrough)
{
    ATandorView& v = *fView;
    juce::Component* overlay = nullptr;
    // The overlay is found by its 599 by 255 size, and the last match in child order wins.
    for (juce::Component* child : v.getChildren())
        if (child->getWidth() == 599 && child->getHeight() == 255)
            overlay = child;
    ASSERT_NE(nullptr, overlay);
    v.setVisible(true);
    EXPECT_EQ(juce::Rectangle<int>(312, 22, 599, 255), overlay->getBounds());
    // A higher child index puts the overlay above the LCD. Yet a hit test at (400, 100), inside
    // both, still returns the LCD, so the overlay takes no clicks.
    EXPECT_GT(v.getIndexOfChildComponent(overlay), v.getIndexOfChildComponent(v.Lcd()));
    EXPECT_EQ(v.Lcd(), v.getComponentAt(400, 100));
    EXPECT_EQ(v.MasterVolumeSlider(), v.getComponentAt(840, 150));
}

TEST_F(PanelLayout, ThePanelHasNoDialsArrowsOrFunctionStripOfItsOwn)
{
    ATandorView& v = *fView;
    // These controls exist as children but are kept invisible with empty bounds.
    for (const char* name : {"Function Button View", "cursor dial", "fDataDial", "cursor arrow left", "cursor arrow right",
                             "data arrow left", "data arrow right"})
    {
        juce::Component* hidden = Named(v, name);
        ASSERT_NE(nullptr, hidden) << name;
        EXPECT_FALSE(hidden->isVisible()) << name;
        EXPECT_TRUE(hidden->getBounds().isEmpty()) << name;
    }
    // Any other size leaves every control where it is.
    v.setSize(700, 500);
    EXPECT_EQ(juce::Rectangle<int>(320, 32, 500, 240), v.Lcd()->getBounds());
    EXPECT_FALSE(Named(v, "fDataDial")->isVisible());
}

TEST_F(PanelLayout, BrowseIconsShowTheKindTheTreeLists)
{
    ATandorView& v = *fView;
    const char* icons[] = {"browserIcon_song", "browserIcon_pattern", "browserIcon_kit", "browserIcon_inst",
                           "browserIcon_sample"};
    struct Case
    {
        int mode;
        const char* visible;
    };
    // Modes 0, 1, 3, 4 and 5 each show exactly one browse icon, while modes 2, 16 and 11 show
    // none.
    for (const Case& c : {Case{0, "browserIcon_song"}, Case{1, "browserIcon_pattern"}, Case{3, "browserIcon_kit"},
                          Case{4, "browserIcon_inst"}, Case{5, "browserIcon_sample"}, Case{2, ""}, Case{16, ""},
                          Case{11, ""}})
    {
        v.UpdateModeIcons(c.mode);
        for (const char* icon : icons)
            EXPECT_EQ(std::string(icon) == c.visible, Named(v, icon)->isVisible()) << c.mode << " " << icon;
    }
}

TEST_F(PanelLayout, LampsRegisterWhileThePanelLives)
{
    // LightLed returns true for each lamp name the living panel has registered.
    for (const char* name : {"pad0", "pad12", "Tempo", "Song", "Pattern", "Kit", "Instrument", "freak", "delay", "reverb",
                             "compEq", "Plazm", "Sample", "Mixx", "roll", "hold", "Play", "Record", "track1", "track8",
                             "tracks9-16", "thru"})
        EXPECT_TRUE(fLeds.LightLed(name, false, 0)) << name;
    // Destroying the view unregisters its lamps, so LightLed then returns false for them.
    fView.reset();
    for (const char* name : {"pad0", "Kit", "hold", "Play", "thru"})
        EXPECT_FALSE(fLeds.LightLed(name, false, 0)) << name;
}

TEST_F(PanelLayout, TheMasterVolumeReadoutAndMapping)
{
    struct Case
    {
        double slider;
        float gainDb; // expected stored gain in dB; -1000 for silence
    };
    // Slider 100 is 0 dB, 0 is silence with a gain of exactly 0, 50 is -26 dB, and 138 is +12 dB.
    for (const Case& c : {Case{100, 0.0f}, Case{0, -1000.0f}, Case{50, -26.0f}, Case{138, 12.0f}})
    {
        const float gain = ATandorView::MasterGainForSliderValue(c.slider);
        if (c.gainDb < -999.0f)
            EXPECT_EQ(0.0f, gain);
        else
            EXPECT_NEAR(c.gainDb, 20.0f * std::log10(gain), 1e-3) << c.slider;
    }
    EXPECT_EQ(100.0, ATandorView::SliderValueForMasterGain(1.0f));
    // A gain of 0.5, about -6 dB, maps back to slider 85.
    EXPECT_EQ(85.0, ATandorView::SliderValueForMasterGain(0.5f));
    EXPECT_EQ(0.0, ATandorView::SliderValueForMasterGain(0.0f));
    EXPECT_EQ(juce::String("0 dB"), ATandorView::MasterVolumeText(1.0f));
    // The text shows whole decibels with a plus sign above unity: 2.0 is about 6.02 dB and reads
    // "+6 dB".
    EXPECT_EQ(juce::String("+6 dB"), ATandorView::MasterVolumeText(2.0f));
    EXPECT_EQ(juce::String("-6 dB"), ATandorView::MasterVolumeText(0.5f));
    // The saved gain sets the slider without being stored again.
    EXPECT_EQ(100.0, fView->MasterVolumeSlider()->getValue());
    // After pumping, no MasterVolume event appears, so loading the saved gain into the slider does
    // not send it to the firmware again.
    Pump(50);
    for (const Seen& seen : Take())
        EXPECT_NE(MasterVolume, seen.type);
}
