/*
 * Exercises ADrumkit's note-range building. DoKeyspan copies one root instrument across a range of
 * notes and shifts every layer's pitch by its distance in semitones. DoAutochop lays the slices
 * between an AutochopData's chop points onto consecutive notes. SpanKit and ChopKit build the
 * small kits these tests start from, each over a fresh Stores, and PitchAt and Slice read one
 * layer back. Two tests save the result and load it again to show it survives the file, and a last
 * table checks LayerHasSameSample.
 */
#include "KitTestSupport.h"

#include "firmware/modes/model/sample/AutochopData.h"

using namespace KitTest;

namespace
{
    // A kit whose note 36 has two layers (pitches given) on a test-made sample, and note 50 an
    // instrument of its own.
    struct SpanKit
    {
        // Both layers of note 36 share one sample but sit at slots 0 and 5, so a copy must carry a
        // slot other than the first. The root volume of 0.6 and the separate instrument made at
        // note 50 by the true argument let tests tell copied, replaced and untouched pads apart.
        explicit SpanKit(Stores& stores, float pitch0 = 0.0f, float pitch1 = 2.5f) : kit(EmptyKit())
        {
            sample = stores.Load(stores.Wav("span.wav", 1200));
            AddLayer(*kit.get(), 36, 0, sample)->set_pitch(pitch0);
            AddLayer(*kit.get(), 36, 5, sample)->set_pitch(pitch1);
            kit->InstrumentForNote(36, false)->set_volume(0.6f);
            other = kit->InstrumentForNote(50, true);
        }
        KitRef kit;
        boost::shared_ptr<D2Urod::Sample> sample;
        boost::shared_ptr<D2Urod::Instrument> other;
    };

    float PitchAt(ADrumkit& kit, int note, int slot)
    {
        return kit.InstrumentForNote(note, false)->get_layer(slot)->get_pitch();
    }

    // The frame range of slot `slot` at the note.
    std::pair<unsigned, unsigned> Slice(ADrumkit& kit, int note, int slot)
    {
        // Reads the frames from the layer's sample object, which autochop sets per slice, rather
        // than from the layer itself.
        boost::shared_ptr<D2Urod::Sample> sample = kit.InstrumentForNote(note, false)->get_layer(slot)->get_sample();
        return {sample->get_start_frame(), sample->get_end_frame()};
    }

    // A sample of 6000 frames playing from frame 100, with chop points 0, 1000, 2500 and 4000.
    struct ChopKit
    {
        // Slice i runs from start frame plus chop point i to start frame plus chop point i+1, and
        // the last slice ends at the end frame. With start 100 the slices are 100–1100, 1100–2600,
        // 2600–4100 and 4100–6000. The gain of 3 on slot 0 and the second sample in slot 1 show
        // which settings and slots a slice inherits.
        explicit ChopKit(Stores& stores) : kit(EmptyKit())
        {
            file = stores.Wav("chop.wav", 6000);
            boost::shared_ptr<D2Urod::Sample> sample = stores.Load(file);
            sample->set_start_end_frame(100, 6000);
            AddLayer(*kit.get(), 10, 0, sample)->set_gain(3.0f);
            AddLayer(*kit.get(), 10, 1, stores.Load(stores.Wav("keep.wav", 300)));
            // The chop data refers to the slot 0 sample and names note 10 as its source; fBeats
            // holds chop points as frame offsets from the start frame.
            data.reset(new AutochopData(sample));
            data->fBeats = {0, 1000, 2500, 4000};
            data->fSourceNote = 10;
        }
        KitRef kit;
        AHardwareFile file;
        std::unique_ptr<AutochopData> data;
    };
}

TEST(ADrumkitKeyspan, CopiesTheRootAcrossTheRangePitchedBySemitones)
{
    Stores stores;
    SpanKit span(stores);
    boost::shared_ptr<D2Urod::Instrument> root = span.kit->InstrumentForNote(36, false);
    span.kit->DoKeyspan(36, 30, 40);

    EXPECT_EQ(span.kit->InstrumentForNote(36, false), root);
    EXPECT_FLOAT_EQ(PitchAt(*span.kit.get(), 36, 0), 0.0f);
    for (int note = 30; note <= 40; ++note)
    {
        if (note == 36)
            continue;
        SCOPED_TRACE(note);
        boost::shared_ptr<D2Urod::Instrument> copy = span.kit->InstrumentForNote(note, false);
        ASSERT_TRUE(copy);
        EXPECT_NE(copy, root);
        // Each copy's id is its note number as text and its name is the root's. Pitch shifts by
        // note − 36 in every slot, so note 30 plays slot 0 at −6 and slot 5 at −3.5.
        EXPECT_EQ(copy->get_id(), std::to_string(note));
        EXPECT_EQ(copy->get_name(), root->get_name());
        EXPECT_FLOAT_EQ(copy->get_volume(), 0.6f);
        EXPECT_FLOAT_EQ(PitchAt(*span.kit.get(), note, 0), static_cast<float>(note - 36));
        EXPECT_FLOAT_EQ(PitchAt(*span.kit.get(), note, 5), 2.5f + static_cast<float>(note - 36));
        boost::shared_ptr<D2Urod::Sample> sample = copy->get_layer(0)->get_sample();
        // Copies get their own Sample objects, so frames can differ per note, while pointing at
        // the same audio data.
        EXPECT_NE(sample, span.sample) << "each note has its own sample object";
        EXPECT_EQ(sample->get_data_l(), span.sample->get_data_l()) << "and shares the audio";
    }
    EXPECT_FALSE(span.kit->InstrumentForNote(29, false));
    EXPECT_FALSE(span.kit->InstrumentForNote(41, false));
    EXPECT_EQ(span.kit->InstrumentForNote(50, false), span.other);
}

TEST(ADrumkitKeyspan, PitchesStayWithinTwoOctaves)
{
    Stores stores;
    SpanKit span(stores, 20.0f, -20.0f);
    // Offsets are clamped to ±24 semitones: note 44 gives 20 + 8 = 28 and note 40 gives 24, both
    // read 24, while note 39 gives 23. For slot 5 at −20, note 26 gives −30, clamped to −24, and
    // note 33 gives −23.
    span.kit->DoKeyspan(36, 26, 44);
    EXPECT_FLOAT_EQ(PitchAt(*span.kit.get(), 44, 0), 24.0f);
    EXPECT_FLOAT_EQ(PitchAt(*span.kit.get(), 40, 0), 24.0f);
    EXPECT_FLOAT_EQ(PitchAt(*span.kit.get(), 39, 0), 23.0f);
    EXPECT_FLOAT_EQ(PitchAt(*span.kit.get(), 26, 5), -24.0f);
    EXPECT_FLOAT_EQ(PitchAt(*span.kit.get(), 33, 5), -23.0f);
}

TEST(ADrumkitKeyspan, ReplacesInstrumentsInItsRangeOnly)
{
    Stores stores;
    SpanKit span(stores);
    // A range that leaves out the root still copies it onto every note from 45 to 52, replacing
    // the instrument that stood at 50.
    span.kit->DoKeyspan(36, 45, 52);
    EXPECT_NE(span.kit->InstrumentForNote(50, false), span.other);
    EXPECT_TRUE(span.kit->InstrumentForNote(50, false)->get_layer(0));
    EXPECT_FALSE(span.kit->InstrumentForNote(44, false));
    EXPECT_FALSE(span.kit->InstrumentForNote(53, false));
}

TEST(ADrumkitKeyspan, NothingHappensWithoutARootOrARange)
{
    Stores stores;
    SpanKit span(stores);
    // Note 60 has no instrument and 40 to 30 is reversed, so the first two calls do nothing. The
    // third clips its range at 127, so three copies appear at 125 to 127, giving the five
    // instruments counted below.
    span.kit->DoKeyspan(60, 55, 65);
    span.kit->DoKeyspan(36, 40, 30);
    span.kit->DoKeyspan(36, 125, 140);
    EXPECT_EQ(span.kit->getInstrumentList()->get_size(), 5u) << "36, 50, and 125 to 127";
    EXPECT_FALSE(span.kit->InstrumentForNote(55, false));
}

TEST(ADrumkitKeyspan, ASpannedKitSurvivesItsFile)
{
    Stores stores;
    SpanKit span(stores);
    span.kit->setName(stores.UserKit("Span.tndk"));
    span.kit->DoKeyspan(36, 34, 38);
    ASSERT_TRUE(span.kit->SaveKit());
    KitRef loaded(ADrumkit::load(span.kit->GetFile(), BroadcastMessageId(0), nullptr, nullptr, nullptr));
    ASSERT_TRUE(loaded);
    // Only layers holding samples are written and they close up on reload, so the slot 5 layer
    // reads back at slot 1 with its 2.5 offset.
    for (int note = 34; note <= 38; ++note)
    {
        EXPECT_FLOAT_EQ(PitchAt(*loaded.get(), note, 0), static_cast<float>(note - 36)) << note;
        EXPECT_FLOAT_EQ(PitchAt(*loaded.get(), note, 1), 2.5f + static_cast<float>(note - 36)) << note;
    }
}

TEST(ADrumkitAutochop, LaysOneSliceOnEachNote)
{
    Stores stores;
    // Each row chops from chop index firstChop onto notes firstNote to lastNote and lists the
    // frames expected at each note in turn. Starting at index 1 skips the first slice, and index 3
    // alone yields just the tail 4100–6000.
    struct Row
    {
        int firstChop;
        int firstNote;
        int lastNote;
        std::vector<std::pair<unsigned, unsigned>> slices;
    } rows[] = {
        {0, 10, 13, {{100, 1100}, {1100, 2600}, {2600, 4100}, {4100, 6000}}},
        {1, 10, 12, {{1100, 2600}, {2600, 4100}, {4100, 6000}}},
        {0, 20, 23, {{100, 1100}, {1100, 2600}, {2600, 4100}, {4100, 6000}}},
        {3, 30, 30, {{4100, 6000}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.firstNote);
        ChopKit chop(stores);
        // Arguments are source note, source slot, chop data, first chop index and the note range;
        // each row builds a fresh ChopKit because the call changes the kit.
        chop.kit->DoAutochop(10, 0, chop.data.get(), row.firstChop, row.firstNote, row.lastNote);
        for (size_t i = 0; i < row.slices.size(); ++i)
        {
            const int note = row.firstNote + static_cast<int>(i);
            EXPECT_EQ(Slice(*chop.kit.get(), note, 0), row.slices[i]) << note;
            // Every slice copies the source layer's gain, file and audio data, and its layer start
            // frame equals its slice start.
            boost::shared_ptr<D2Urod::InstrumentLayer> layer = chop.kit->InstrumentForNote(note, false)->get_layer(0);
            EXPECT_FLOAT_EQ(layer->get_gain(), 3.0f) << "the source layer's settings";
            EXPECT_EQ(layer->file(), chop.file);
            EXPECT_EQ(layer->get_start_frame(), static_cast<int>(row.slices[i].first));
            EXPECT_EQ(layer->get_sample()->get_data_l(), chop.data->Sample()->get_data_l());
            ASSERT_TRUE(chop.kit->InstrumentForNote(note, false)->get_layer(1)) << "the other slots are copied";
        }
        if (row.firstNote != 10)
        {
            EXPECT_EQ(Slice(*chop.kit.get(), 10, 0), std::make_pair(100u, 6000u)) << "the source is untouched";
        }
    }
}

TEST(ADrumkitAutochop, TheSourceNoteInsideTheRangeGetsItsOwnSlice)
{
    Stores stores;
    ChopKit chop(stores);
    boost::shared_ptr<D2Urod::Instrument> source = chop.kit->InstrumentForNote(10, false);
    boost::shared_ptr<D2Urod::InstrumentLayer> kept = source->get_layer(1);
    // Range 9 to 12 holds the source note 10, which receives the second slice in place: its
    // instrument and its slot 1 layer stay the same objects.
    chop.kit->DoAutochop(10, 0, chop.data.get(), 0, 9, 12);
    EXPECT_EQ(chop.kit->InstrumentForNote(10, false), source);
    EXPECT_EQ(source->get_layer(1), kept);
    EXPECT_EQ(Slice(*chop.kit.get(), 9, 0), std::make_pair(100u, 1100u));
    EXPECT_EQ(Slice(*chop.kit.get(), 10, 0), std::make_pair(1100u, 2600u));
    EXPECT_EQ(Slice(*chop.kit.get(), 12, 0), std::make_pair(4100u, 6000u));
    EXPECT_FLOAT_EQ(chop.kit->InstrumentForNote(12, false)->get_layer(0)->get_gain(), 3.0f);
}

TEST(ADrumkitAutochop, ChangesNothingWithoutChopsSourceOrLayer)
{
    Stores stores;
    ChopKit chop(stores);
    const unsigned before = chop.kit->getInstrumentList()->get_size();
    AutochopData empty(chop.data->Sample());
    // Each call lacks something and must add no instrument. The causes are: no chop points, no
    // instrument at note 11, no layer at slot 7, no data, and first chop indices 4 (one past the
    // four points) and −1.
    chop.kit->DoAutochop(10, 0, &empty, 0, 20, 23);
    chop.kit->DoAutochop(11, 0, chop.data.get(), 0, 20, 23);
    chop.kit->DoAutochop(10, 7, chop.data.get(), 0, 20, 23);
    chop.kit->DoAutochop(10, 0, nullptr, 0, 20, 23);
    chop.kit->DoAutochop(10, 0, chop.data.get(), 4, 20, 23);
    chop.kit->DoAutochop(10, 0, chop.data.get(), -1, 20, 23);
    EXPECT_EQ(chop.kit->getInstrumentList()->get_size(), before);
}

TEST(ADrumkitAutochop, NotesBeyondTheChopsAreLeftAlone)
{
    Stores stores;
    ChopKit chop(stores);
    // Starting at chop index 2 leaves only two slices, 2600–4100 and 4100–6000, so notes 42 to 45
    // stay empty although they are in range.
    chop.kit->DoAutochop(10, 0, chop.data.get(), 2, 40, 45);
    EXPECT_EQ(Slice(*chop.kit.get(), 40, 0), std::make_pair(2600u, 4100u));
    EXPECT_EQ(Slice(*chop.kit.get(), 41, 0), std::make_pair(4100u, 6000u));
    EXPECT_FALSE(chop.kit->InstrumentForNote(42, false));
}

TEST(ADrumkitAutochop, AChoppedKitSurvivesItsFile)
{
    Stores stores;
    ChopKit chop(stores);
    chop.kit->setName(stores.UserKit("Chopped.tndk"));
    // Notes 0 to 3 take the four slices, and after reloading the source at note 10 still spans
    // 100–6000.
    chop.kit->DoAutochop(10, 0, chop.data.get(), 0, 0, 3);
    ASSERT_TRUE(chop.kit->SaveKit());
    KitRef loaded(ADrumkit::load(chop.kit->GetFile(), BroadcastMessageId(0), nullptr, nullptr, nullptr));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(Slice(*loaded.get(), 0, 0), std::make_pair(100u, 1100u));
    EXPECT_EQ(Slice(*loaded.get(), 3, 0), std::make_pair(4100u, 6000u));
    EXPECT_EQ(Slice(*loaded.get(), 10, 0), std::make_pair(100u, 6000u));
}

TEST(ADrumkitLayers, LayerHasSameSampleComparesFiles)
{
    Stores stores;
    KitRef kit(EmptyKit());
    const AHardwareFile a = stores.Wav("same_a.wav", 100);
    AddLayer(*kit.get(), 1, 0, stores.Load(a));
    AddLayer(*kit.get(), 2, 0, stores.Load(a));
    AddLayer(*kit.get(), 3, 0, stores.Load(stores.Wav("same_b.wav", 100)));
    AddLayer(*kit.get(), 4, 0, boost::shared_ptr<D2Urod::Sample>());
    AddLayer(*kit.get(), 5, 0, boost::shared_ptr<D2Urod::Sample>());
    // Notes 6 and 7 hold instruments with no layers, and notes 60 and 61 hold none at all.
    kit->InstrumentForNote(6, true);
    kit->InstrumentForNote(7, true);

    // Each row compares layer `layer` of notes a and b. Two missing instruments, two missing
    // layers (slot 9), two null samples or two layers loaded from the same file count as the same.
    // A sample against any absence, or two different files, do not.
    struct Row
    {
        int a;
        int b;
        int layer;
        bool same;
    } rows[] = {{1, 1, 0, true},  {60, 61, 0, true},  {1, 60, 0, false}, {1, 2, 0, true},
                {1, 3, 0, false}, {1, 4, 0, false},   {4, 5, 0, true},   {6, 7, 0, true},
                {1, 6, 0, false}, {1, 2, 9, true},    {6, 1, 0, false}};
    for (const Row& row : rows)
        EXPECT_EQ(kit->LayerHasSameSample(row.a, row.b, row.layer), row.same) << row.a << " " << row.b;
}
