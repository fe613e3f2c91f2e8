/*
 * Checks the drum model: instruments with their layer slots, send levels and envelope, sample
 * layers with their trim and velocity ranges, the note-keyed InstrumentList, and the
 * reference-counting and atomic-counter helpers. Instruments come from MakeInstrument, each with a
 * new envelope, and layers come from ModelFixtures. Copy tests compare pointers to show new
 * objects, then change the copy to show the source keeps its values. List tests follow how a note
 * number becomes the instrument's id and sets its position in the list.
 */
#include "ModelFixtures.h"

#include "engine/sampler/ADSR.h"
#include "engine/model/ARefCountedObject.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/model/InstrumentList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace D2Urod;

namespace
{
    // Each call builds a new instrument with an empty first argument and a new ADSR. As the
    // set_adsr test shows, the second and third arguments are decay and sustain, so this envelope
    // has decay 0 and sustain 1.
    boost::shared_ptr<Instrument> MakeInstrument(const std::string& name = "kick")
    {
        return boost::shared_ptr<Instrument>(new Instrument("", name, new ADSR(0, 0, 1, 1000)));
    }

    using ModelFixtures::MakeLayer;
}

TEST(InstrumentTest, NewInstrumentHasDefaultsAndNoLayers)
{
    auto instrument = MakeInstrument();
    EXPECT_FALSE(instrument->HasLayers());
    for (int i = 0; i < Instrument::MAX_LAYERS; ++i)
        EXPECT_FALSE(instrument->ValidLayer(i)) << i;
    // Indexes -1 and 16 both give an empty pointer and do not fail.
    EXPECT_FALSE(instrument->get_layer(-1));
    EXPECT_FALSE(instrument->get_layer(16));
    // Only send 2 starts at 0.9. This array has five entries, so the loop stays in bounds only
    // while MAX_FX is at most 5.
    const float expectedSends[] = {0.0f, 0.0f, 0.9f, 0.0f, 0.0f};
    for (int i = 0; i < Instrument::MAX_FX; ++i)
        EXPECT_FLOAT_EQ(instrument->get_fx_level(i), expectedSends[i]) << i;
    EXPECT_EQ(instrument->get_mute_group(), -1);
    EXPECT_EQ(instrument->get_trigger_mode(), 0);
    EXPECT_FLOAT_EQ(instrument->get_gain(), 1.0f);
    EXPECT_FLOAT_EQ(instrument->get_volume(), 1.0f);
    EXPECT_FALSE(instrument->is_muted());
    EXPECT_FALSE(instrument->WantsFlatten());
}

TEST(InstrumentTest, LayerSlotsIgnoreOutOfRangeAndDeleteEveryOccurrence)
{
    auto instrument = MakeInstrument();
    auto layer = MakeLayer();
    // Slot 16 is out of range, so the call is ignored and no layer is held.
    instrument->set_layer(layer, 16);
    EXPECT_FALSE(instrument->HasLayers());

    // The same layer goes into slots 2 and 5, so the del_layer below has to clear both.
    instrument->set_layer(layer, 2);
    instrument->set_layer(layer, 5);
    auto other = MakeLayer();
    instrument->set_layer(other, 7);
    EXPECT_TRUE(instrument->HasLayers());

    // A new layer that no slot holds: every slot keeps its layer.
    instrument->del_layer(MakeLayer());   // not held: nothing changes
    EXPECT_TRUE(instrument->ValidLayer(2));

    // Clears slots 2 and 5, which both hold this layer, and leaves slot 7, which holds another.
    instrument->del_layer(layer);
    EXPECT_FALSE(instrument->ValidLayer(2));
    EXPECT_FALSE(instrument->ValidLayer(5));
    EXPECT_TRUE(instrument->ValidLayer(7));

    // Deleting through the slot's own pointer must not leave the slot half-cleared.
    instrument->del_layer(instrument->get_layer(7));
    EXPECT_FALSE(instrument->HasLayers());
}

TEST(InstrumentTest, CopyIsDeep)
{
    auto source = MakeInstrument("snare");
    source->set_gain(0.7f);
    source->set_volume(0.6f);
    source->set_muted(true);
    source->set_mute_group(3);
    source->set_trigger_mode(2);
    source->set_random_pitch_factor(0.25f);
    source->set_fx_level(0.4f, 1);
    source->set_id("38");
    source->set_drumkit_name("Kit");
    source->SetWantsFlatten(true);
    source->get_adsr()->SetAttack(12.0f);
    auto layer = MakeLayer();
    layer->set_gain(0.5f);
    source->set_layer(layer, 3);

    // A copy of the value that source points to, not of the shared pointer.
    Instrument copy(*source);
    EXPECT_EQ(copy.get_name(), "snare");
    EXPECT_EQ(copy.get_id(), "38");
    EXPECT_EQ(copy.get_drumkit_name(), "Kit");
    EXPECT_FLOAT_EQ(copy.get_gain(), 0.7f);
    EXPECT_FLOAT_EQ(copy.get_volume(), 0.6f);
    EXPECT_TRUE(copy.is_muted());
    EXPECT_EQ(copy.get_mute_group(), 3);
    EXPECT_EQ(copy.get_trigger_mode(), 2);
    EXPECT_FLOAT_EQ(copy.get_random_pitch_factor(), 0.25f);
    EXPECT_FLOAT_EQ(copy.get_fx_level(1), 0.4f);
    EXPECT_TRUE(copy.WantsFlatten());

    // The envelope is a separate object that keeps the source's values.
    ASSERT_NE(copy.get_adsr(), source->get_adsr());
    EXPECT_FLOAT_EQ(copy.get_adsr()->GetAttack(), 12.0f);

    ASSERT_TRUE(copy.ValidLayer(3));
    EXPECT_FALSE(copy.ValidLayer(0));
    const auto& copiedLayer = copy.get_layer(3);
    // The layer is a new object, and so is its sample object, but the sample data compares equal
    // to the source's.
    EXPECT_NE(copiedLayer, layer);
    ASSERT_TRUE(copiedLayer->get_sample());
    EXPECT_NE(copiedLayer->get_sample(), layer->get_sample());
    EXPECT_EQ(copiedLayer->get_sample()->GetData(), layer->get_sample()->GetData());

    // Changing the copy's layer leaves the source's layer at 0.5.
    copiedLayer->set_gain(0.1f);
    EXPECT_FLOAT_EQ(layer->get_gain(), 0.5f);
}

TEST(InstrumentTest, SetAdsrReplacesTheOwnedRecord)
{
    auto instrument = MakeInstrument();
    instrument->set_adsr(new ADSR(1, 2, 0.5f, 3));
    EXPECT_FLOAT_EQ(instrument->get_decay(), 2.0f);
    // Passing the record the instrument already owns keeps it, so the sustain read afterwards is
    // still 0.5.
    instrument->set_adsr(instrument->get_adsr());   // same record: kept
    EXPECT_FLOAT_EQ(instrument->get_sustain(), 0.5f);
}

TEST(InstrumentLayerTest, TakesTheSampleTrimRange)
{
    // A layer without a sample has frames 0 to 0, velocities 0 to 1, pan_l 0.5 and an active
    // filter.
    InstrumentLayer empty{boost::shared_ptr<Sample>()};
    EXPECT_EQ(empty.get_start_frame(), 0);
    EXPECT_EQ(empty.get_end_frame(), 0);
    EXPECT_FLOAT_EQ(empty.get_start_velocity(), 0.0f);
    EXPECT_FLOAT_EQ(empty.get_end_velocity(), 1.0f);
    EXPECT_FLOAT_EQ(empty.get_pan_l(), 0.5f);
    EXPECT_TRUE(empty.is_filter_active());

    auto sample = ModelFixtures::MakeSample(1000);
    // The sample is trimmed to frames 100 to 800, and the layer takes that range when it is
    // constructed.
    sample->set_end_frame(800);
    sample->set_start_frame(100);
    InstrumentLayer trimmed(sample);
    EXPECT_EQ(trimmed.get_start_frame(), 100);
    EXPECT_EQ(trimmed.get_end_frame(), 800);
}

TEST(InstrumentLayerTest, SetSampleTakesItsFileAndKeepsTheRange)
{
    InstrumentLayer layer{boost::shared_ptr<Sample>()};
    // The start frame is set before any sample exists, and set_sample below keeps it at 5 instead
    // of taking the sample's range.
    layer.set_start_frame(5);
    auto sample = ModelFixtures::MakeSample(50);
    layer.set_sample(sample);
    EXPECT_EQ(layer.get_sample(), sample);
    EXPECT_EQ(layer.file().GetRelativePath(), sample->GetFile().GetRelativePath());
    EXPECT_EQ(layer.get_start_frame(), 5);

    layer.set_filter_cutoff(0.3f);
    layer.set_filter_resonance(0.2f);
    EXPECT_FLOAT_EQ(layer.get_low_pass_filter().GetCutoff(), 0.3f);
    EXPECT_FLOAT_EQ(layer.get_filter_resonance(), 0.2f);
}

// Layer choice by velocity: the sampler plays every layer whose range holds the note's
// velocity, both ends included.
TEST(InstrumentLayerTest, VelocityRangesIncludeBothEnds)
{
    auto instrument = MakeInstrument();
    auto soft = MakeLayer();
    soft->set_start_velocity(0.0f);
    soft->set_end_velocity(0.5f);
    auto hard = MakeLayer();
    hard->set_start_velocity(0.5f);
    hard->set_end_velocity(1.0f);
    instrument->set_layer(soft, 0);
    instrument->set_layer(hard, 1);

    // Joins the indexes of every slot whose range holds the velocity. 0.5 is the end of slot 0 and
    // the start of slot 1, so it gives "01".
    auto playing = [&](float velocity) {
        std::string which;
        for (int i = 0; i < Instrument::MAX_LAYERS; ++i)
        {
            const auto& layer = instrument->get_layer(i);
            if (layer && layer->get_start_velocity() <= velocity && velocity <= layer->get_end_velocity())
                which += std::to_string(i);
        }
        return which;
    };
    EXPECT_EQ(playing(0.0f), "0");
    EXPECT_EQ(playing(0.3f), "0");
    EXPECT_EQ(playing(0.5f), "01");
    EXPECT_EQ(playing(0.9f), "1");
    EXPECT_EQ(playing(1.0f), "1");
}

TEST(InstrumentListTest, MapsNotesBothWays)
{
    InstrumentList list;
    auto a = MakeInstrument("a");
    auto b = MakeInstrument("b");
    auto c = MakeInstrument("c");
    // Added in the note order 40, 36, 38. Below, get(0..2) returns them sorted by note (36 b, 38
    // c, 40 a), and each id becomes its note as text.
    list.add(a, 40);
    list.add(b, 36);
    list.add(c, 38);
    EXPECT_EQ(list.get_size(), 3u);
    EXPECT_EQ(b->get_id(), "36");
    EXPECT_EQ(list.instrument_for_note(36), b);
    // Note 37 has no instrument, so the result is an empty pointer. Index 3 below is likewise past
    // the end.
    EXPECT_FALSE(list.instrument_for_note(37));
    EXPECT_EQ(list.get(0), b);
    EXPECT_EQ(list.get(1), c);
    EXPECT_EQ(list.get(2), a);
    EXPECT_FALSE(list.get(3));
    EXPECT_EQ(list.find(a), a);
    EXPECT_FALSE(list.find(MakeInstrument()));
}

TEST(InstrumentListTest, ReplaceAndDelete)
{
    InstrumentList list;
    auto a = MakeInstrument("a");
    list.add(a, 36);

    auto b = MakeInstrument("b");
    // Replacing on a note that has no instrument fails and adds nothing.
    EXPECT_FALSE(list.replace_instrument_for_note(b, 37));
    EXPECT_EQ(list.get_size(), 1u);

    // On a mapped note, b takes a's place and a's id "36", and a is no longer found.
    EXPECT_TRUE(list.replace_instrument_for_note(b, 36));
    EXPECT_EQ(list.instrument_for_note(36), b);
    EXPECT_EQ(b->get_id(), "36");
    EXPECT_FALSE(list.find(a));

    // Deleting a note that has no instrument leaves the list as it is.
    list.del_instrument_for_note(50);
    EXPECT_EQ(list.get_size(), 1u);
    // Called with 36, the note b sits on, this empties the list.
    list.del(36);
    EXPECT_EQ(list.get_size(), 0u);
    EXPECT_FALSE(list.find(b));
}

TEST(InstrumentListTest, AddOverAMappedNoteForgetsTheDisplacedInstrument)
{
    InstrumentList list;
    auto a = MakeInstrument("a");
    auto b = MakeInstrument("b");
    list.add(a, 36);
    // Adding on a taken note replaces the instrument instead of adding one, so the size stays 1.
    list.add(b, 36);
    EXPECT_EQ(list.get_size(), 1u);
    EXPECT_FALSE(list.find(a));
    EXPECT_EQ(list.find(b), b);
}

TEST(InstrumentListTest, AddWithoutNoteNumbersFromZero)
{
    InstrumentList list;
    auto first = MakeInstrument("first");
    auto second = MakeInstrument("second");
    // Without a note, numbering starts at 0, then 1.
    list.add(first);
    list.add(second);
    EXPECT_EQ(first->get_id(), "0");
    EXPECT_EQ(second->get_id(), "1");
    EXPECT_EQ(list.instrument_for_note(0), first);
    EXPECT_EQ(list.instrument_for_note(1), second);

    // After note 40, the next instrument added without a note gets 41: one past the highest note
    // in use, not the lowest free note such as 2.
    list.add(MakeInstrument("high"), 40);
    auto next = MakeInstrument("next");
    list.add(next);
    EXPECT_EQ(next->get_id(), "41");
}

TEST(InstrumentListTest, CopyIsDeepAndKeepsNotes)
{
    InstrumentList list;
    auto a = MakeInstrument("a");
    a->set_layer(MakeLayer(), 0);
    list.add(a, 36);
    list.add(MakeInstrument("b"), 42);

    // The copy keeps every note, with new instruments and new layers in place of the originals.
    InstrumentList copy(list);
    ASSERT_EQ(copy.get_size(), 2u);
    auto copied = copy.instrument_for_note(36);
    ASSERT_TRUE(copied);
    EXPECT_NE(copied, a);
    EXPECT_EQ(copied->get_name(), "a");
    EXPECT_EQ(copied->get_id(), "36");
    EXPECT_NE(copied->get_layer(0), a->get_layer(0));
    EXPECT_EQ(copy.instrument_for_note(42)->get_name(), "b");
}

namespace
{
    // Counts destructor runs in an atomic owned by the test, so deletion can be seen without
    // touching the freed object.
    struct Counted : ARefCountedObject
    {
        explicit Counted(std::atomic<int>& deletions) : fDeletions(deletions) {}
        ~Counted() override { ++fDeletions; }
        std::atomic<int>& fDeletions;
    };
}

TEST(ARefCountedObjectTest, CopiesStartAtZeroAndTheLastReleaseDeletes)
{
    std::atomic<int> deletions{0};
    auto* object = new Counted(deletions);
    // A new object starts at 0 references, and two AddRef calls bring it to 2.
    EXPECT_EQ(object->RefCount(), 0);
    object->AddRef();
    object->AddRef();
    // The copy starts at 0 instead of taking the source's 2. It lives on the stack and is never
    // released.
    Counted copy(*object);
    EXPECT_EQ(copy.RefCount(), 0);
    // The first release leaves 1 reference and nothing is deleted. The second reaches 0 and
    // deletes exactly once.
    object->ReleaseRef();
    EXPECT_EQ(deletions.load(), 0);
    object->ReleaseRef();
    EXPECT_EQ(deletions.load(), 1);
}

TEST(ARefCountedObjectTest, ConcurrentReleasesDeleteOnce)
{
    // 200 rounds give the two threads many chances to interleave.
    for (int round = 0; round < 200; ++round)
    {
        std::atomic<int> deletions{0};
        auto* object = new Counted(deletions);
        object->AddRef();
        object->AddRef();
        // Each thread drops one of the two references. Only the release that reaches 0 may delete,
        // so each round has exactly one deletion.
        std::thread first([object] { object->ReleaseRef(); });
        std::thread second([object] { object->ReleaseRef(); });
        first.join();
        second.join();
        ASSERT_EQ(deletions.load(), 1);
    }
}

TEST(AtomicCounterTest, ReturnsTheValueItProduced)
{
    std::atomic<int32_t> value{5};
    // 5 + 3 returns 8, the new value, not the old 5. The increment then gives 9, and the decrement
    // gives 8.
    EXPECT_EQ(AtomicInc(value, 3), 8);
    EXPECT_EQ(AtomicIncrement(&value), 9);
    EXPECT_EQ(AtomicDecrement(&value), 8);
}
