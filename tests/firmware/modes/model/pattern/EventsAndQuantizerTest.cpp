// The two event values and the quantizer: ordering, equality, printing and the grid at every
// setting, strength and swing.

#include "EngineFixture.h"

#include "firmware/midi/ABeatClock.h"
#include "firmware/modes/model/pattern/AControlEvent.h"
#include "firmware/modes/model/pattern/ANoteEvent.h"
#include "firmware/modes/model/pattern/AQuantizer.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace
{
// The quantizer reads the beat clock's resolution, which passes it on to the engine.
class QuantizerTest : public EngineTest::HostDrivenEngine
{
protected:
    // Each test starts and ends at 96 ppq, so cases that change the clock's resolution do not
    // carry over into other tests.
    void SetUp() override
    {
        HostDrivenEngine::SetUp();
        ABeatClock::SetPpq(96);
    }
    void TearDown() override
    {
        ABeatClock::SetPpq(96);
        HostDrivenEngine::TearDown();
    }
};
}

TEST(NoteEventTest, DefaultsTicksAndOrdering)
{
    // A default event is a note-off on note 0, with every tick at -1 and no duration.
    const ANoteEvent blank;
    EXPECT_EQ(0u, blank.fNote);
    EXPECT_TRUE(blank.IsNoteOff());
    EXPECT_EQ(-1, blank.RawTick());
    EXPECT_EQ(-1, blank.QuantizedTick());
    EXPECT_EQ(ANoteEvent::kNoDuration, blank.fDuration);
    EXPECT_EQ(-1, blank.fSequencerTick);

    // PlayTick is the raw tick plus the offset: 96 - 3 = 93. Setting the raw tick also resets the
    // quantized tick, so the earlier 12 becomes 10.
    ANoteEvent event(36, 0.8f, 96, -1, 0, -1);
    EXPECT_EQ(96, event.RawTick());
    EXPECT_EQ(96, event.PlayTick());
    event.SetOffset(-3);
    EXPECT_EQ(93, event.PlayTick());
    EXPECT_EQ(96, event.RawTick());
    event.SetQuantizedTick(12);
    event.SetRawTick(10);
    EXPECT_EQ(10, event.QuantizedTick());

    // Equal play ticks are equivalent and equal when note and velocity match.
    ANoteEvent early(36, 0.5f, 90, -1, 0, -1);
    ANoteEvent late(36, 0.5f, 96, -1, 0, -1);
    // Once early's quantized tick matches late's 96, neither orders before the other and the two
    // compare equal. A different note number breaks equality.
    early.SetQuantizedTick(96);
    EXPECT_TRUE(early == late);
    EXPECT_FALSE(early < late);
    EXPECT_FALSE(late < early);
    EXPECT_FALSE(ANoteEvent(37, 0.5f, 96, -1, 0, -1) == late);

    // A NaN velocity does not count as a note-off.
    ANoteEvent nan(36, 0.0f / 0.0f, 0, -1, 0, -1);
    EXPECT_FALSE(nan.IsNoteOff());

    // The multiset orders by tick and keeps equal ticks in insertion order: note 2 at tick 10
    // comes first, then notes 1 and 3 at 50.
    std::multiset<ANoteEvent> ordered{ANoteEvent(1, 1.0f, 50, -1, 0, -1), ANoteEvent(2, 1.0f, 10, -1, 0, -1),
                                      ANoteEvent(3, 1.0f, 50, -1, 0, -1)};
    std::vector<uint32_t> notes;
    for (const ANoteEvent& e : ordered)
        notes.push_back(e.fNote);
    EXPECT_EQ((std::vector<uint32_t>{2, 1, 3}), notes);
}

TEST(NoteEventTest, PrintsAndRanges)
{
    std::ostringstream note;
    note << ANoteEvent(36, 0.5f, 0, -1, 0, -1);
    EXPECT_EQ("NoteEvent note=36 vol=0.5 when=0 quant=0 offset=0 dur=-1", note.str());
    std::ostringstream control;
    AControlEvent(2, 0.25f, 96).print(control);
    EXPECT_EQ("Control Event ID=2 value=0.25 when=96", control.str());

    // The range runs from the on's tick to the off's, 10 to 40. When the on carries a duration,
    // the range ends at 10 + 5 = 15 instead.
    const ANoteEvent on(36, 1.0f, 10, -1, 0, -1);
    const ANoteEvent off(36, 0.0f, 40, -1, 0, -1);
    EXPECT_EQ(10, ANoteEvent::NoteLengthAsRange(on, off).fLower);
    EXPECT_EQ(40, ANoteEvent::NoteLengthAsRange(on, off).fUpper);
    EXPECT_EQ(15, ANoteEvent::NoteLengthAsRange(ANoteEvent(36, 1.0f, 10, -1, 0, 5), off).fUpper);

    struct Case
    {
        int32_t raw;
        int32_t duration;
        int32_t length;
        int32_t wantRaw;
        int32_t wantDuration;
    };
    // With a 384-tick track, tick 400 moves to 0 and tick -10 to 0. A duration running past the
    // end is cut: 300 + 200 becomes 300 + 84 = 384. A length of 0 changes nothing.
    const Case cases[] = {{100, -1, 384, 100, -1}, {400, -1, 384, 0, -1}, {300, 200, 384, 300, 84},
                          {-10, -1, 384, 0, -1}, {50, 10, 0, 50, 10}};
    for (const Case& c : cases)
    {
        ANoteEvent event(36, 1.0f, c.raw, -1, 0, c.duration);
        event.AdjustToTrackLength(c.length);
        EXPECT_EQ(c.wantRaw, event.RawTick()) << c.raw;
        EXPECT_EQ(c.wantDuration, event.fDuration) << c.raw;
    }
}

TEST(ControlEventTest, OrderingAndMidiControllers)
{
    // Control events order by tick and compare equal to a bare controller id. Of the ids tried,
    // only 2 maps to a MIDI CC number (1), and the rest give 0.
    EXPECT_TRUE(AControlEvent(1, 0.0f, 5) < AControlEvent(2, 0.0f, 6));
    EXPECT_TRUE(AControlEvent(2, 0.0f, 5) == 2u);
    const AControlEvent blank;
    EXPECT_EQ(0u, blank.fControllerId);
    EXPECT_EQ(-1, blank.fTick);
    for (int id : {0, 1, 3, -1})
        EXPECT_EQ(0u, AControlEvent::ControllerIDToMidiCCNumber(id)) << id;
    EXPECT_EQ(1u, AControlEvent::ControllerIDToMidiCCNumber(2));
}

TEST_F(QuantizerTest, TicksByPpqSettingStrengthAndSwing)
{
    struct Case
    {
        int ppq;
        int setting;
        float strength;
        float swing;
        int32_t tick;
        bool next;
        int32_t want;
    };
    // Setting 4 at 96 ppq is a 24-tick grid: 12 rounds down to 0, 13 up to 24, and asking for the
    // next point moves 0 and 13 to 24. Swing 0.5 moves off-beat points by 6, so 13 goes to 30 and
    // 70 to 78, while 40 and 60 land on 48. Strength 0.5 goes halfway, so 10 becomes 5 and 20
    // becomes 22. Setting 0 leaves ticks as they are.
    const Case cases[] = {
        {96, 4, 1.0f, 0.0f, 11, false, 0},   {96, 4, 1.0f, 0.0f, 12, false, 0},  {96, 4, 1.0f, 0.0f, 13, false, 24},
        {96, 4, 1.0f, 0.0f, 24, false, 24},  {96, 4, 1.0f, 0.0f, 0, true, 24},   {96, 4, 1.0f, 0.0f, 13, true, 24},
        {96, 4, 1.0f, 0.5f, 13, false, 30},  {96, 4, 1.0f, 0.5f, 40, false, 48}, {96, 4, 1.0f, 0.5f, 60, false, 48},
        {96, 4, 1.0f, 0.5f, 70, false, 78},  {96, 3, 1.0f, 0.0f, 96, false, 96}, {96, 3, 1.0f, 0.0f, 50, false, 64},
        {96, 4, 0.5f, 0.0f, 10, false, 5},   {96, 4, 0.5f, 0.0f, 20, false, 22}, {96, 0, 0.5f, 0.9f, -7, true, -7},
        {96, 0, 1.0f, 0.0f, 13, false, 13},  {48, 8, 1.0f, 0.0f, 4, false, 3},   {96, 1, 1.0f, 0.0f, 150, false, 192},
        // A grid below one tick quantizes nothing.
        {8, 8, 1.0f, 0.0f, 5, false, 5},     {96, 12, 1.0f, 0.0f, 5, false, 5},
    };
    for (const Case& c : cases)
    {
        ABeatClock::SetPpq(c.ppq);
        const AQuantizer quantizer(static_cast<QuantizeIndex>(c.setting), c.strength, c.swing);
        EXPECT_EQ(c.want, quantizer(c.tick, c.next))
            << "ppq " << c.ppq << " setting " << c.setting << " tick " << c.tick;
    }
}

// Grid ticks are ppq * 4 divided by the setting's divisions: 384 / 16 = 24 at 96 ppq and 192 / 64
// = 3 at 48. Setting 0's 30000 divisions give 0 ticks. The factor is 1/3 for 3 and 0 for 0 and 9,
// and index -1 gives 0 divisions.
TEST_F(QuantizerTest, GridTables)
{
    const int32_t at96[] = {0, 96, 48, 32, 24, 16, 12, 8, 6};
    const int32_t at48[] = {0, 48, 24, 16, 12, 8, 6, 4, 3};
    const int32_t divisions[] = {30000, 4, 8, 12, 16, 24, 32, 48, 64};
    for (int setting = 0; setting < AQuantizer::kNumSettings; ++setting)
    {
        const AQuantizer quantizer(static_cast<QuantizeIndex>(setting), 1.0f, 0.0f);
        EXPECT_EQ(at96[setting], quantizer.QuantizationTicks(96)) << setting;
        EXPECT_EQ(at48[setting], quantizer.QuantizationTicks(48)) << setting;
        EXPECT_EQ(divisions[setting], AQuantizer::QuantizationDivisions(static_cast<QuantizeIndex>(setting)));
    }
    EXPECT_FLOAT_EQ(0.3333f, AQuantizer::QuantizationFactor(3));
    EXPECT_FLOAT_EQ(0.0f, AQuantizer::QuantizationFactor(0));
    EXPECT_FLOAT_EQ(0.0f, AQuantizer::QuantizationFactor(9));
    EXPECT_EQ(0, AQuantizer::QuantizationDivisions(static_cast<QuantizeIndex>(-1)));
    ABeatClock::SetPpq(48);
    // Without an argument, QuantizationTicks uses the beat clock's current ppq, 48 here.
    EXPECT_EQ(3, AQuantizer(kQuantizeSixtyFourth, 1.0f, 0.0f).QuantizationTicks());
}
