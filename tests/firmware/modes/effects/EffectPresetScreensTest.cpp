// The effects mode's two screens keep one selection: the preset name, the effect name or a
// soft key.
#include "firmware/lcd/controls/AScreenButton.h"
#include "firmware/modes/effects/AAuditionEffectPresetScreen.h"
#include "firmware/modes/effects/AEditEffectPresetScreen.h"

#include <gtest/gtest.h>

namespace
{
    int SelectedFButtons(const AScreen& screen)
    {
        int selected = 0;
        for (int i = 0; i < 4; ++i)
            selected += screen.FButton(static_cast<AScreen::FButtonIndex>(i))->Selected() ? 1 : 0;
        return selected;
    }

    template <typename Screen>
    class EffectPresetScreens : public ::testing::Test
    {
    protected:
        Screen fScreen;
    };

    using Screens = ::testing::Types<AAuditionEffectPresetScreen, AEditEffectPresetScreen>;
    TYPED_TEST_SUITE(EffectPresetScreens, Screens);
}

TYPED_TEST(EffectPresetScreens, OneNameOrOneSoftKeyIsSelected)
{
    auto& s = this->fScreen;
    s.SelectFButton(AScreen::kFButton2);
    s.SelectEffectPresetName(true);
    EXPECT_TRUE(s.PresetNameText().Selected());
    EXPECT_EQ(0, SelectedFButtons(s));

    s.SelectEffectName(true);
    EXPECT_TRUE(s.EffectNameText().Selected());
    EXPECT_FALSE(s.PresetNameText().Selected());

    // Deselecting a name touches nothing else.
    s.SelectEffectPresetName(false);
    EXPECT_TRUE(s.EffectNameText().Selected());
    s.SelectEffectName(false);
    EXPECT_FALSE(s.EffectNameText().Selected());

    // A soft key takes the selection; a negative index deselects the keys and keeps the name.
    s.SelectEffectPresetName(true);
    s.SelectFButton(AScreen::kFButton4);
    EXPECT_FALSE(s.PresetNameText().Selected());
    EXPECT_TRUE(s.FButton(AScreen::kFButton4)->Selected());
    EXPECT_EQ(1, SelectedFButtons(s));
    s.SelectEffectName(true);
    s.SelectFButton(static_cast<AScreen::FButtonIndex>(-1));
    EXPECT_TRUE(s.EffectNameText().Selected());
    EXPECT_EQ(0, SelectedFButtons(s));
}
