#include "PanelFixture.h"

#include "desktop/shell/keys/APad.h"
#include "desktop/shell/panel/ATandorView.h"
#include "desktop/shell/keys/ATextButton.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

using namespace PanelTest;

namespace
{
    class PanelLamps : public PanelFixture
    {
    protected:
        void SetUp() override
        {
            PanelFixture::SetUp();
            fView = std::make_unique<ATandorView>(nullptr);
        }
        void TearDown() override
        {
            fView.reset();
            PanelFixture::TearDown();
        }
        std::unique_ptr<ATandorView> fView;
    };
}

TEST_F(PanelLamps, TheFirmwareLightsAKeyAndItsPictureFollows)
{
    ATextButton* kit = fView->TextButton("Kit");
    juce::Image dark = kit->createComponentSnapshot(kit->getLocalBounds());
    // Lit from the firmware's thread: the key changes on the GUI thread, from its message.
    std::thread firmware([this] { fLeds.LightLed("Kit", true, 0); });
    firmware.join();
    EXPECT_FALSE(kit->getToggleState());
    Pump(50);
    EXPECT_TRUE(kit->getToggleState());
    juce::Image lit = kit->createComponentSnapshot(kit->getLocalBounds());
    // The lamp stripe of the lit picture differs from the dark one.
    bool differs = false;
    for (int y = 0; y < lit.getHeight() && !differs; ++y)
        for (int x = 0; x < lit.getWidth() && !differs; ++x)
            differs = lit.getPixelAt(x, y) != dark.getPixelAt(x, y);
    EXPECT_TRUE(differs);

    fLeds.LightLed("pad4", true, 0);
    fLeds.LightLed("Kit", false, 0);
    Pump(50);
    EXPECT_TRUE(fView->Pad(4)->getToggleState());
    EXPECT_FALSE(kit->getToggleState());
}

TEST_F(PanelLamps, BlinkingRunsOnTheMessageLoop)
{
    ASSERT_TRUE(fLeds.BlinkLed("Record", true));
    Pump(20);
    bool sawLit = false;
    bool sawDark = false;
    // Watch the lamp through two blink periods.
    for (int i = 0; i < 60; ++i)
    {
        Pump(10);
        EXPECT_TRUE(fLeds.LedIsLit("Record")); // lit in its dark phases too
        juce::Component* record = nullptr;
        for (juce::Component* child : fView->getChildren())
            if (child->getName() == "transport view")
                for (juce::Component* key : child->getChildren())
                    if (key->getName() == "record button")
                        record = key;
        ASSERT_NE(nullptr, record);
        if (dynamic_cast<juce::Button*>(record)->getToggleState())
            sawLit = true;
        else
            sawDark = true;
    }
    EXPECT_TRUE(sawLit);
    EXPECT_TRUE(sawDark);
    ASSERT_TRUE(fLeds.BlinkLed("Record", false));
    EXPECT_FALSE(fLeds.LedIsLit("Record"));

    // A timed light goes dark by itself on the message loop.
    fLeds.LightLed("Tempo", true, 60);
    EXPECT_TRUE(fLeds.LedIsLit("Tempo"));
    for (int i = 0; i < 100 && fLeds.LedIsLit("Tempo"); ++i)
        Pump(10);
    EXPECT_FALSE(fLeds.LedIsLit("Tempo"));
}

TEST_F(PanelLamps, KeysCanGoWhileOtherThreadsLightThem)
{
    std::atomic<bool> done{false};
    std::thread firmware([&] {
        while (!done.load())
            for (int i = 0; i < 13; ++i)
            {
                fLeds.LightLed(("pad" + std::to_string(i)).c_str(), (i & 1) != 0, 0);
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
    });
    Pump(30);
    fView.reset(); // every pad unregisters before it is torn down
    done = true;
    firmware.join();
    EXPECT_FALSE(fLeds.LedIsLit("pad3"));
    Pump(20); // messages of keys already gone are dropped
}
