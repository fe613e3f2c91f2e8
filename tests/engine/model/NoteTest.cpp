/*
 * Exercises ANoteFactory's fixed pool of Note slots and the Note state the sampler reads. The
 * factory hands out slots only after Init, counts refused and in-use slots, and takes a slot back
 * when a pooled Note is deleted or passed to ADeleteNote; heap Notes leave its counts alone. The
 * Note tests build an Instrument with an ADSR and layers from ModelFixtures, then trace how Init,
 * the setters, effect sends, per-layer positions and copy derive their values from it.
 */
#include "ModelFixtures.h"

#include "engine/sampler/ADSR.h"
#include "engine/model/ANoteFactory.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/model/Note.h"

#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>

#include <memory>
#include <thread>
#include <vector>

using namespace D2Urod;

namespace
{
    // The attack of 5 in this envelope reappears as the note's own attack in DefaultsAndInit.
    boost::shared_ptr<Instrument> MakeInstrument()
    {
        return boost::shared_ptr<Instrument>(new Instrument("12", "tom", new ADSR(5, 6, 0.7f, 800)));
    }

    using ModelFixtures::MakeLayer;
}

TEST(NoteFactoryTest, HandsOutSlotsUntilDryThenReusesTheReturnedOne)
{
    // Two slots; the Create before Init is refused and counted, which is why Refused reaches 2
    // after the single dry call below.
    ANoteFactory factory(2);
    EXPECT_EQ(factory.Create(), nullptr);   // not initialised
    factory.Init();
    Note* first = factory.Create();
    Note* second = factory.Create();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first, factory.Store());
    EXPECT_TRUE(factory.Has(first));
    EXPECT_TRUE(factory.Has(second));
    EXPECT_EQ(factory.InUse(), 2);

    EXPECT_EQ(factory.Create(), nullptr);   // dry: nothing, counted, no throw
    EXPECT_EQ(factory.InUse(), 2);
    EXPECT_EQ(factory.Refused(), 2);

    // Deleting a pooled note frees its slot, so the next Create hands back that same address.
    delete first;
    EXPECT_EQ(factory.InUse(), 1);
    Note* again = factory.Create();
    EXPECT_EQ(again, first);
    delete again;
    delete second;
    EXPECT_EQ(factory.InUse(), 0);
}

TEST(NoteFactoryTest, InitTwiceKeepsTheStore)
{
    ANoteFactory factory(3);
    factory.Init();
    Note* store = factory.Store();
    // A second Init keeps the existing store, so slots already handed out stay where they are.
    factory.Init();
    EXPECT_EQ(factory.Store(), store);
}

TEST(NoteFactoryTest, HeapNotesStayOutOfThePool)
{
    ANoteFactory factory(1);
    factory.Init();
    Note* pooled = factory.Create();
    // A note from plain new is not in the store: Has is false, Destroy leaves the count alone, and
    // delete frees it as ordinary heap memory.
    auto* heap = new Note();
    EXPECT_FALSE(factory.Has(heap));
    factory.Destroy(heap);   // ignored
    EXPECT_EQ(factory.InUse(), 1);
    delete heap;             // back to the heap
    EXPECT_EQ(factory.InUse(), 1);

    ADeleteNote()(pooled);   // back to the pool
    EXPECT_EQ(factory.InUse(), 0);
    ADeleteNote()(nullptr);
}

TEST(NoteFactoryTest, NotesReleasedAfterThePoolIsGoneAreSafe)
{
    boost::shared_ptr<Note> survivor;
    {
        auto factory = std::make_unique<ANoteFactory>(4);
        factory->Init();
        // The note is released through ADeleteNote only after its factory is destroyed at the end
        // of this block; the test checks its fields are still readable and that the release
        // completes.
        survivor.reset(factory->Create(), ADeleteNote());
        survivor->Init(MakeInstrument(), boost::shared_ptr<InstrumentLayer>(), 7, 0.5f, 0.5f, 0.5f, -1, 0.0f);
    }
    // The storage outlived its pool; the note is still whole and returns without harm.
    EXPECT_EQ(survivor->get_position(), 7u);
    survivor.reset();
}

TEST(NoteFactoryTest, ConcurrentCreateAndDeleteKeepTheCount)
{
    // Each thread holds at most one note at a time, so no more than 4 of the 64 slots are taken at
    // once; interleaved Create and delete must leave InUse at 0.
    ANoteFactory factory(64);
    factory.Init();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&factory] {
            for (int i = 0; i < 2000; ++i)
            {
                Note* note = factory.Create();
                if (note != nullptr)
                    delete note;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(factory.InUse(), 0);
}

TEST(NoteTest, DefaultsAndInit)
{
    // Before any instrument is attached a note has no track (-1) and an envelope with sustain 1
    // and release 1000.
    Note blank;
    EXPECT_EQ(blank.TrackNumber(), -1);
    EXPECT_FLOAT_EQ(blank.m_envelope.GetSustain(), 1.0f);
    EXPECT_FLOAT_EQ(blank.m_envelope.GetRelease(), 1000.0f);

    auto instrument = MakeInstrument();
    instrument->set_layer(MakeLayer(), 0);
    instrument->set_layer(MakeLayer(), 3);
    // pan_l 0.8 comes back as 0.5 while pan_r -0.3 is kept; the instrument fills only layer slots
    // 0 and 3, which is all ValidLayer reports.
    Note note(instrument, boost::shared_ptr<InstrumentLayer>(), 96, 1.5f, 0.8f, -0.3f, 48, 2.0f);
    EXPECT_EQ(note.get_position(), 96u);
    EXPECT_FLOAT_EQ(note.get_velocity(), 1.5f);   // Init stores it unclamped
    EXPECT_FLOAT_EQ(note.get_pan_l(), 0.5f);
    EXPECT_FLOAT_EQ(note.get_pan_r(), -0.3f);
    EXPECT_EQ(note.get_lenght(), 48);
    EXPECT_FLOAT_EQ(note.get_pitch(), 2.0f);
    EXPECT_FLOAT_EQ(note.m_envelope.GetAttack(), 5.0f);
    for (int i = 0; i < Note::MAX_LAYERS; ++i)
        EXPECT_EQ(note.ValidLayer(i), i == 0 || i == 3) << i;
    // A layer not yet played reads 0 frames, and every track effect send starts at 1.
    EXPECT_FLOAT_EQ(note.get_sample_frames_played(instrument->get_layer(3)), 0.0f);
    for (unsigned i = 0; i < Note::MAX_FX; ++i)
        EXPECT_FLOAT_EQ(note.TrackEffectSend(i), 1.0f);

    Note orphan(boost::shared_ptr<Instrument>(), boost::shared_ptr<InstrumentLayer>(), 0, 0.5f, 0.5f, 0.5f, -1, 0);
    for (int i = 0; i < Note::MAX_LAYERS; ++i)
        EXPECT_FALSE(orphan.ValidLayer(i));
}

TEST(NoteTest, SettersClampAsDocumented)
{
    Note note;
    struct Case
    {
        float in;
        float velocity;
        float pan;
    };
    // Velocity is held to 0..1 (1.5 gives 1, -0.2 gives 0), while pan is only capped at 0.5 (0.8
    // gives 0.5, -0.2 stays).
    const Case cases[] = {{1.5f, 1.0f, 0.5f}, {-0.2f, 0.0f, -0.2f}, {0.3f, 0.3f, 0.3f}, {0.8f, 0.8f, 0.5f}};
    for (const auto& c : cases)
    {
        note.set_velocity(c.in);
        note.set_pan_l(c.in);
        note.set_pan_r(c.in);
        EXPECT_FLOAT_EQ(note.get_velocity(), c.velocity) << c.in;
        EXPECT_FLOAT_EQ(note.get_pan_l(), c.pan) << c.in;
        EXPECT_FLOAT_EQ(note.get_pan_r(), c.pan) << c.in;
    }
}

TEST(NoteTest, EffectSends)
{
    auto instrument = MakeInstrument();
    instrument->set_fx_level(0.8f, 1);
    Note note(instrument, boost::shared_ptr<InstrumentLayer>(), 0, 1, 0.5f, 0.5f, -1, 0);
    // The combined send multiplies the instrument's fx level by the note's track send: 0.8 times
    // 0.5 gives 0.4.
    note.SetTrackEffectSend(1, 0.5f);
    EXPECT_FLOAT_EQ(note.CombinedEffectSend(1), 0.4f);
    // Index 5 is outside the track sends, so it reads 0 and setting it changes nothing; index 7
    // gives a combined send of 0.
    EXPECT_FLOAT_EQ(note.TrackEffectSend(5), 0.0f);
    note.SetTrackEffectSend(5, 0.3f);
    EXPECT_FLOAT_EQ(note.TrackEffectSend(5), 0.0f);
    EXPECT_FLOAT_EQ(note.CombinedEffectSend(7), 0.0f);

    // With no instrument the combined send is the track send alone, 0.6.
    Note bare;
    bare.SetTrackEffectSend(2, 0.6f);
    EXPECT_FLOAT_EQ(bare.CombinedEffectSend(2), 0.6f);
}

TEST(NoteTest, LayerRecordsFollowTheCurrentLayer)
{
    auto instrument = MakeInstrument();
    auto layer = MakeLayer();
    layer->set_filter_cutoff(0.25f);
    instrument->set_layer(layer, 2);
    Note note(instrument, boost::shared_ptr<InstrumentLayer>(), 0, 1, 0.5f, 0.5f, -1, 0);

    EXPECT_EQ(note.get_layers_low_pass_filter(), nullptr);   // no current layer yet
    note.increment_layers_sample_position(10.0f);             // ignored

    // Once a current layer is set, increments add up (10 + 2.5 = 12.5) and its low-pass filter
    // carries the layer's cutoff of 0.25.
    note.set_layer(layer);
    note.increment_layers_sample_position(10.0f);
    note.increment_layers_sample_position(2.5f);
    EXPECT_FLOAT_EQ(note.get_layers_sample_frames_played_position(), 12.5f);
    ASSERT_NE(note.get_layers_low_pass_filter(), nullptr);
    EXPECT_FLOAT_EQ(note.get_layers_low_pass_filter()->GetCutoff(), 0.25f);
    EXPECT_NE(note.get_track_layers_filter(), nullptr);
    // A layer that is not the instrument's reads 0 frames, and a null layer has no record.
    EXPECT_FLOAT_EQ(note.get_sample_frames_played(MakeLayer()), 0.0f);
    EXPECT_EQ(note.InfoForLayer(boost::shared_ptr<InstrumentLayer>()), nullptr);

    note.SetTrackFilterMode(2);
    EXPECT_EQ(note.get_track_layers_filter()->GetMode(), 2);
}

TEST(NoteTest, ResetSamplePositionsWrapsByTheLoopLength)
{
    auto instrument = MakeInstrument();
    // The shared sample has 6000 frames with a window from 1000 to 5000, a length of 4000; two
    // layers use it and the third has no sample.
    auto sample = ModelFixtures::MakeSample(6000);
    sample->set_end_frame(5000);
    sample->set_start_frame(1000);
    auto looping = boost::shared_ptr<InstrumentLayer>(new InstrumentLayer(sample));
    auto short1 = boost::shared_ptr<InstrumentLayer>(new InstrumentLayer(sample));
    auto silent = boost::shared_ptr<InstrumentLayer>(new InstrumentLayer(boost::shared_ptr<Sample>()));
    instrument->set_layer(looping, 0);
    instrument->set_layer(short1, 1);
    instrument->set_layer(silent, 2);
    Note note(instrument, boost::shared_ptr<InstrumentLayer>(), 0, 1, 0.5f, 0.5f, -1, 0);

    note.set_layer(looping);
    note.increment_layers_sample_position(4200.6f);
    note.set_layer(short1);
    note.increment_layers_sample_position(3999.0f);
    note.set_layer(silent);
    note.increment_layers_sample_position(77.0f);

    // Resetting wraps each position by that length: 4200.6 comes back as 201, 4000 less with the
    // fraction rounded to a whole frame; 3999 is below the length and stays; the sampleless layer
    // reads 0.
    note.reset_sample_positions();
    EXPECT_FLOAT_EQ(note.get_sample_frames_played(looping), 201.0f);
    EXPECT_FLOAT_EQ(note.get_sample_frames_played(short1), 3999.0f);
    EXPECT_FLOAT_EQ(note.get_sample_frames_played(silent), 0.0f);
    note.reset_sample_position(16);   // ignored
}

TEST(NoteTest, CopyComesFromTheSamePoolWithFreshTrackState)
{
    ANoteFactory factory(2);
    factory.Init();
    Note* note = factory.Create();
    note->Init(MakeInstrument(), boost::shared_ptr<InstrumentLayer>(), 48, 0.7f, 0.5f, 0.5f, 12, 1.0f);
    note->SetTrackNumber(3);
    note->SetTrackEffectSend(0, 0.2f);

    // copy takes its storage from the original's pool and keeps position, velocity, pitch and
    // instrument, but resets the track number to -1 and the track send to 1.
    Note* copy = note->copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(factory.Has(copy));
    EXPECT_EQ(copy->get_position(), 48u);
    EXPECT_FLOAT_EQ(copy->get_velocity(), 0.7f);
    EXPECT_FLOAT_EQ(copy->get_pitch(), 1.0f);
    EXPECT_EQ(copy->get_instrument(), note->get_instrument());
    EXPECT_EQ(copy->TrackNumber(), -1);
    EXPECT_FLOAT_EQ(copy->TrackEffectSend(0), 1.0f);

    EXPECT_EQ(note->copy(), nullptr);   // the pool is dry
    delete copy;
    delete note;

    // A heap note's copy comes from the heap even with pool slots free again, so unique_ptr's
    // delete releases it.
    Note heap;
    heap.Init(MakeInstrument(), boost::shared_ptr<InstrumentLayer>(), 1, 1, 0.5f, 0.5f, -1, 0);
    std::unique_ptr<Note> heapCopy(heap.copy());
    ASSERT_NE(heapCopy, nullptr);
    EXPECT_FALSE(factory.Has(heapCopy.get()));
}
