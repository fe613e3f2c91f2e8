// Mixx mode over the real pattern mode on the one-bar pattern: it shows and edits pattern
// mode's current track, and the track it picks is pattern mode's.

#include "PatternModeTestSupport.h"

#include "firmware/modes/pattern/AMixxModeController.h"

using namespace PatternModeTest;

namespace
{
    class MixxOverPatternMode : public PatternModeFixture
    {
    protected:
        AMixxModeController* OpenMixx()
        {
            Post(::MixxMode);
            return dynamic_cast<AMixxModeController*>(Firmware().TopmostModeController());
        }
    };
}

TEST_F(MixxOverPatternMode, ItShowsAndPicksPatternModesTrack)
{
    APatternModeController* mode = StartOnOneBar();
    ASSERT_NE(nullptr, mode);
    mode->Pattern()->SetMixxLevel(2, 30, false);
    AMixxModeController* mixx = OpenMixx();
    ASSERT_NE(nullptr, mixx);
    EXPECT_EQ(mode, mixx->PatternMode());
    EXPECT_EQ("1", mixx->Screen().TrackNumber().Text());
    EXPECT_EQ("Acoustic Studio", mixx->Screen().KitName().Text());
    EXPECT_EQ(2u, mixx->PageCount());

    // The data wheel on the track number and the track buttons move pattern mode's track.
    Step(-1.0f);
    EXPECT_EQ(15, mode->TrackIndex());
    EXPECT_EQ("16", mixx->Screen().TrackNumber().Text());
    Post(Track, 9);
    Post(Track, 3);
    EXPECT_EQ(2, mode->TrackIndex());
    EXPECT_EQ("3", mixx->Screen().TrackNumber().Text());
    EXPECT_FLOAT_EQ(30.0f / 127, mixx->Screen().ColumnGauge(AMixxScreen::kLevelColumn).FloatValue());

    // Level edits land on that track of the pattern.
    SoftKey(0);
    Step(-10.0f);
    EXPECT_EQ(20, mode->Pattern()->MixxLevel(2));
    EXPECT_EQ(100, mode->Pattern()->MixxLevel(0));
    EXPECT_TRUE(mode->Pattern()->IsDirty());

    Post(Exit);
    EXPECT_EQ(mode, Firmware().TopmostModeController());
    EXPECT_EQ(2, mode->TrackIndex());
}
