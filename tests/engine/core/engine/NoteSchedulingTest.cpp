/*
 * Checks how notes and control events handed to the engine are queued, ordered and passed on.
 * Notes wait in AGlobals::m_noteQueue, a heap ordered by IsNoteLater, and are reported as raw
 * kEventNotePlayed events in the block that holds their start frame. Control events wait in
 * m_controlEventQueue and move to m_dueControlEvents when their tick is reached.
 * RenderNoteWithSampler chooses by trigger mode how a note reaches the sampler, whose waiting
 * operations take effect only through ApplyWaitingOperations.
 */
#include "EngineFixture.h"

#include "engine/sampler/ADSR.h"
#include "engine/core/engine/AGlobals.h"
#include "engine/core/engine/ANoteMessage.h"
#include "engine/core/engine/AudioEngine.h"
#include "engine/drivers/AudioOutput.h"
#include "engine/sampler/Sampler.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/model/Instrument.h"
#include "engine/model/Note.h"
#include "engine/prefs/Preferences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace D2Urod;
using EngineTest::TakeEvents;
using EngineTest::TakeRawEvents;

namespace
{
    typedef boost::shared_ptr<Note> NotePtr;
    typedef boost::shared_ptr<AControlEvent> EventPtr;

    // Every instrument gets the same envelope; only the trigger mode varies between tests.
    boost::shared_ptr<Instrument> MakeInstrument(int triggerMode = Instrument::kTriggerRetrigger)
    {
        boost::shared_ptr<Instrument> instrument(new Instrument("1", "pad", new ADSR(0.0f, 0.0f, 1.0f, 1000.0f)));
        instrument->set_trigger_mode(triggerMode);
        return instrument;
    }

    class NoteSchedulingTest : public EngineTest::HostDrivenEngine
    {
    protected:
        NotePtr QueuedNote(unsigned tick, float velocity = 1.0f)
        {
            // Created from the engine's note pool and handed back by ADeleteNote, which is what
            // lets the pool's in-use count be checked.
            NotePtr note(Engine()->CreateNote(fInstrument, boost::shared_ptr<InstrumentLayer>(), tick, velocity, 0.5f, 0.5f,
                                              -1, 0.0f),
                         ADeleteNote());
            // Queued with the engine; the returned pointer keeps the note alive for the test to
            // inspect.
            Engine()->midi_noteOn(note);
            return note;
        }

        EventPtr QueuedEvent(int track, unsigned controller, unsigned position)
        {
            EventPtr event(Engine()->CreateControlEvent(track, controller, 0.5f, position));
            Engine()->ControlEvent(event);
            return event;
        }

        // The notes reported played while driving `blocks` blocks, with the first frame of
        // the block each came in.
        struct Played
        {
            NotePtr note;
            uint32_t blockStart;
        };
        std::vector<Played> DriveAndCollect(int blocks)
        {
            std::vector<Played> played;
            for (int i = 0; i < blocks; ++i)
            {
                // Read before Drive, so it is the first frame of the block that Drive processes.
                const uint32_t blockStart = Output()->m_transport.m_nFrames;
                Drive();
                for (const Event& event : TakeRawEvents())
                {
                    ANoteMessage message;
                    // Only note-played events whose message unpacks as an ANoteMessage are kept;
                    // beat and other events are skipped.
                    if (event.type == kEventNotePlayed && event.message.GetMessage(message))
                        played.push_back({message.Note(), blockStart});
                }
            }
            return played;
        }

        static std::vector<unsigned> Positions(const std::vector<Played>& played)
        {
            std::vector<unsigned> positions;
            for (const Played& p : played)
                positions.push_back(p.note->get_position());
            return positions;
        }

        static std::vector<unsigned> Positions(const std::vector<EventPtr>& events)
        {
            std::vector<unsigned> positions;
            for (const EventPtr& e : events)
                positions.push_back(e->Position());
            return positions;
        }

        static std::vector<int> Tracks(const std::vector<EventPtr>& events)
        {
            std::vector<int> tracks;
            for (const EventPtr& e : events)
                tracks.push_back(e->TrackNumber());
            return tracks;
        }

        // One retrigger instrument shared by every note the fixture queues.
        boost::shared_ptr<Instrument> fInstrument = MakeInstrument();
    };
}

TEST_F(NoteSchedulingTest, NotesQueuedOutOfOrderPlayByTick)
{
    GiveSong();
    Play();
    TakeEvents();
    QueuedNote(10);
    QueuedNote(5);
    QueuedNote(7);

    // Popping a copy reads the heap in order without emptying the engine's queue. With IsNoteLater
    // as the comparison, the front is the earliest note.
    std::vector<NotePtr> heap = Globals()->m_noteQueue;
    std::vector<unsigned> order;
    while (!heap.empty())
    {
        order.push_back(heap.front()->get_position());
        std::pop_heap(heap.begin(), heap.end(), &AGlobals::IsNoteLater);
        heap.pop_back();
    }
    EXPECT_EQ((std::vector<unsigned>{5, 7, 10}), order);

    // Six blocks of 512 frames reach frame 3072, past tick 10 at 2296.875 frames.
    const std::vector<Played> played = DriveAndCollect(6);
    EXPECT_EQ((std::vector<unsigned>{5, 7, 10}), Positions(played));
    EXPECT_TRUE(Globals()->m_noteQueue.empty());
}

TEST_F(NoteSchedulingTest, ANoteStartsAtTheFrameOfItsTick)
{
    GiveSong();
    Play();
    TakeEvents();
    QueuedNote(100);
    QueuedNote(100);
    // Fifty blocks reach frame 25600, past the notes' start frame.
    const std::vector<Played> played = DriveAndCollect(50);
    ASSERT_EQ(2u, played.size());
    // 100 ticks of 229.6875 frames: 22968.75, rounded up.
    for (const Played& p : played)
    {
        EXPECT_EQ(22969u, p.note->m_nStartFrame);
        // Both notes share the tick, so both arrive in the one block whose 512 frames contain
        // frame 22969.
        EXPECT_EQ(played[0].blockStart, p.blockStart);
        EXPECT_LE(p.blockStart, 22969u);
        EXPECT_GT(p.blockStart + 512, 22969u);
    }
}

TEST_F(NoteSchedulingTest, NotesOutsideReadyAndPlayingGoBackToThePool)
{
    ASSERT_EQ(kEngineStatePrepared, Engine()->getState());
    // The pool's count taken beforehand, to show that the dropped note returns to it.
    const short before = Engine()->NoteFactory()->InUse();
    {
        // With no song the engine is prepared, so midi_noteOn drops the note instead of queueing
        // it.
        NotePtr note = QueuedNote(0);
        EXPECT_EQ(before + 1, Engine()->NoteFactory()->InUse());
    }
    EXPECT_TRUE(Globals()->m_noteQueue.empty());
    EXPECT_EQ(before, Engine()->NoteFactory()->InUse());
    // Control events are dropped in this state too.
    Engine()->ControlEvent(EventPtr(Engine()->CreateControlEvent(0, 1, 0.5f, 0)));
    EXPECT_TRUE(Globals()->m_controlEventQueue.empty());
}

TEST_F(NoteSchedulingTest, ControlEventsFallDueInTickOrder)
{
    GiveSong();
    Play();
    QueuedEvent(0, 1, 30);
    QueuedEvent(0, 1, 10);
    QueuedEvent(0, 1, 20);
    // The update sorts what waits and moves nothing before its tick.
    Globals()->m_dueControlEvents.clear();
    // Frame 512 is about tick 2.2, before every queued tick.
    Output()->m_transport.m_nFrames = 512;
    Globals()->audioEngine_updateNoteQueue(512);
    EXPECT_EQ((std::vector<unsigned>{10, 20, 30}), Positions(Globals()->m_controlEventQueue));
    EXPECT_TRUE(Globals()->m_dueControlEvents.empty());

    Output()->m_transport.m_nFrames = 6891;  // tick 30
    // 30 × 229.6875 is 6890.625, so frame 6891 lies in tick 30 and all three events are due.
    Globals()->audioEngine_updateNoteQueue(512);
    EXPECT_EQ((std::vector<unsigned>{10, 20, 30}), Positions(Globals()->m_dueControlEvents));
    EXPECT_TRUE(Globals()->m_controlEventQueue.empty());
    Globals()->m_dueControlEvents.clear();
}

TEST_F(NoteSchedulingTest, ClearingControlEventsKeepsTheOrderOfTheRest)
{
    // With a song but no play, the engine is ready, queues the events and runs no cycle to move
    // them.
    GiveSong();
    // Controllers 11, 12, 13 and 12 follow the track numbers, and every event sits at tick 1000.
    for (int track : {1, 2, 3, 2})
        QueuedEvent(track, static_cast<unsigned>(10 + track), 1000);
    // Placed directly on the due list, so clearing can be seen to reach that list too.
    Globals()->m_dueControlEvents.push_back(EventPtr(Engine()->CreateControlEvent(2, 12, 0.0f, 0)));
    Globals()->m_dueControlEvents.push_back(EventPtr(Engine()->CreateControlEvent(4, 14, 0.0f, 0)));

    // Both track 2 events leave the queue and the one on the due list goes too, while the rest
    // keep their order.
    Engine()->clearControlEventsOnTrack(2);
    EXPECT_EQ((std::vector<int>{1, 3}), Tracks(Globals()->m_controlEventQueue));
    EXPECT_EQ((std::vector<int>{4}), Tracks(Globals()->m_dueControlEvents));

    // Clears by controller: 13 belongs only to the track 3 event.
    Engine()->clearControlEvents(13);
    EXPECT_EQ((std::vector<int>{1}), Tracks(Globals()->m_controlEventQueue));

    Engine()->clearControlEventQueue();
    EXPECT_TRUE(Globals()->m_controlEventQueue.empty());
    EXPECT_TRUE(Globals()->m_dueControlEvents.empty());
}

TEST_F(NoteSchedulingTest, ClearingTheNoteQueueSilencesButKeepsWhatWaits)
{
    GiveSong();
    Play();
    Sampler* sampler = AudioEngine::get_instance()->get_sampler();
    NotePtr sounding(Engine()->CreateNote(fInstrument, boost::shared_ptr<InstrumentLayer>(), 0, 1.0f, 0.5f, 0.5f, -1, 0.0f),
                     ADeleteNote());
    // Sent straight to the sampler so it sounds now, while the queued note at tick 100000 waits.
    sampler->note_on(sounding);
    QueuedNote(100000);
    // No cycle runs between the steps: the test takes up what was sent, as a cycle does first.
    sampler->ApplyWaitingOperations();
    ASSERT_EQ(1, sampler->NumPlayingNotes());
    Engine()->clearNoteQueue();
    sampler->ApplyWaitingOperations();
    EXPECT_EQ(0, sampler->NumPlayingNotes());
    EXPECT_EQ(1u, Globals()->m_noteQueue.size());
}

TEST_F(NoteSchedulingTest, TriggerModesDecideHowANoteReachesTheSampler)
{
    Sampler* sampler = AudioEngine::get_instance()->get_sampler();
    struct Case
    {
        int mode;
        float velocity;
        int length;
        bool releasesEarlier;
        int voices;
    };
    // Each row gives the later note's velocity and length, whether it puts the earlier note of the
    // same instrument into release, and how many voices play afterwards. Gate releases at either
    // velocity unless the later note has a length. One-shot never releases. A velocity of 0 adds
    // no voice, and the unknown mode 7 neither releases nor adds.
    const Case cases[] = {
        {Instrument::kTriggerRetrigger, 1.0f, -1, true, 2},
        {Instrument::kTriggerRetrigger, 0.0f, -1, false, 1},
        {Instrument::kTriggerOneShot, 1.0f, -1, false, 2},
        {Instrument::kTriggerOneShot, 0.0f, -1, false, 1},
        {Instrument::kTriggerGate, 1.0f, -1, true, 2},
        {Instrument::kTriggerGate, 0.0f, -1, true, 1},
        {Instrument::kTriggerGate, 0.0f, 48, false, 1},
        {Instrument::kTriggerOneShotGate, 0.0f, -1, true, 1},
        {7, 1.0f, -1, false, 1},
    };
    for (const Case& c : cases)
    {
        auto instrument = MakeInstrument(c.mode);
        // Built directly rather than from the pool, so the default deleter frees it.
        NotePtr earlier(new Note(instrument, boost::shared_ptr<InstrumentLayer>(), 0, 1.0f, 0.5f, 0.5f, -1, 0.0f));
        ASSERT_TRUE(sampler->note_on(earlier));
        NotePtr later(new Note(instrument, boost::shared_ptr<InstrumentLayer>(), 0, c.velocity, 0.5f, 0.5f, c.length, 0.0f));
        Vozozuzu::RenderNoteWithSampler(later, sampler);
        // No cycle runs here: the test takes up what was sent, as a cycle does first.
        sampler->ApplyWaitingOperations();
        EXPECT_EQ(c.releasesEarlier, earlier->m_envelope.state() == ADSR::kRelease)
            << "mode " << c.mode << ", velocity " << c.velocity << ", length " << c.length;
        EXPECT_EQ(c.voices, sampler->NumPlayingNotes())
            << "mode " << c.mode << ", velocity " << c.velocity << ", length " << c.length;
        // Silences both notes so each case starts with no voice playing.
        sampler->stop_playing_all_notes();
    }
    // Nothing to render: no note, no sampler, no instrument.
    Vozozuzu::RenderNoteWithSampler(NotePtr(), sampler);
    Vozozuzu::RenderNoteWithSampler(NotePtr(new Note()), sampler);
    sampler->ApplyWaitingOperations();
    EXPECT_EQ(0, sampler->NumPlayingNotes());
}

TEST_F(NoteSchedulingTest, MetronomeClicksOnTheBeats)
{
    // Preferences is a singleton shared across tests, which is why the metronome is switched off
    // again below.
    Preferences::getInstance()->m_bUseMetronome = true;
    Preferences::getInstance()->m_fMetronomeVolume = 0.6f;
    GiveSong();
    Play();
    // Keeps the events posted by Play, so any beat among them is counted.
    std::vector<Event> events = TakeRawEvents();
    for (int i = 0; i < 44; ++i)  // past tick 96
    {
        // Forty-four blocks of 512 frames end at frame 22528, about tick 98.
        Drive();
        for (const Event& event : TakeRawEvents())
            events.push_back(event);
    }
    Preferences::getInstance()->m_bUseMetronome = false;

    std::vector<int> beats;
    std::vector<std::pair<float, float>> clicks;
    for (const Event& event : events)
    {
        AIntMessage value;
        ANoteMessage note;
        if (event.type == kEventBeat && event.message.GetMessage(value))
            beats.push_back(static_cast<int>(value.IntValue()));
        if (event.type == kEventNotePlayed && event.message.GetMessage(note))
        {
            clicks.push_back({note.Note()->get_velocity(), note.Note()->get_pitch()});
            EXPECT_EQ("metronome", note.Note()->get_instrument()->get_name());
            EXPECT_FLOAT_EQ(0.6f, note.Note()->get_instrument()->get_volume());
        }
    }
    ASSERT_GE(beats.size(), 2u);
    EXPECT_EQ(1, beats[0]);
    EXPECT_EQ(2, beats[1]);
    // Each beat event comes with one metronome click.
    ASSERT_EQ(beats.size(), clicks.size());
    // The first click, on beat 1, has velocity 1.0 and pitch 3; the next, on beat 2, has velocity
    // 0.8 and pitch 0.
    EXPECT_EQ((std::pair<float, float>{1.0f, 3.0f}), clicks[0]);
    EXPECT_EQ((std::pair<float, float>{0.8f, 0.0f}), clicks[1]);
}

TEST_F(NoteSchedulingTest, BeatsWithoutTheMetronomeAndSubdivisionsByLevel)
{
    GiveSong();
    // Each run stops, rewinds the metronome, the last tick and the transport to zero and plays
    // again, so the three levels see the same ticks.
    auto run = [&](int level) {
        Engine()->NotifyOnBeatType(level);
        // The stop takes effect only at the next cycle, hence the Drive before rewinding.
        Engine()->sequencer_stop();
        Drive();
        Engine()->Seek(0);
        Globals()->m_nLastTick = -1;
        Output()->locate(0);
        Play();
        std::vector<std::pair<int, int>> events;
        for (int i = 0; i < 44; ++i)
        {
            for (const auto& event : TakeEvents())
                events.push_back({event.type, event.value});
            Drive();
        }
        return events;
    };
    auto has = [](const std::vector<std::pair<int, int>>& events, int type, int value) {
        return std::find(events.begin(), events.end(), std::make_pair(type, value)) != events.end();
    };

    // Level 2 gives beats without the half beat (0). Level -5 reaches eighths (-4) but not
    // sixteenths (-6), which level -6 adds, matching the metronome's own classification.
    const auto beatsOnly = run(2);
    EXPECT_TRUE(has(beatsOnly, kEventBeat, 1));
    EXPECT_TRUE(has(beatsOnly, kEventBeat, 2));
    EXPECT_FALSE(has(beatsOnly, kEventBeat, 0));
    EXPECT_FALSE(has(beatsOnly, kEventNotePlayed, EngineTest::kNoValue));

    const auto eighths = run(-5);
    EXPECT_TRUE(has(eighths, kEventBeat, -4));
    EXPECT_FALSE(has(eighths, kEventBeat, -6));

    const auto sixteenths = run(-6);
    EXPECT_TRUE(has(sixteenths, kEventBeat, -6));
}

TEST(NoteOrderingTest, LaterNeedsTwoNotesAtDifferentTicks)
{
    NotePtr early(new Note());
    early->set_position(5);
    NotePtr late(new Note());
    late->set_position(9);
    NotePtr same(new Note());
    same->set_position(9);
    // True only when the first note's tick is strictly greater; equal ticks, or a null note on
    // either side, give false.
    EXPECT_TRUE(AGlobals::IsNoteLater(late, early));
    EXPECT_FALSE(AGlobals::IsNoteLater(early, late));
    EXPECT_FALSE(AGlobals::IsNoteLater(late, same));
    EXPECT_FALSE(AGlobals::IsNoteLater(late, NotePtr()));
    EXPECT_FALSE(AGlobals::IsNoteLater(NotePtr(), early));
}

TEST(NoteOrderingTest, GaussianNumbersCentreOnOneHalf)
{
    double sum = 0.0;
    const int count = 20000;
    // The argument stays fixed at 0.2; only the mean of the draws is checked, not their spread.
    for (int i = 0; i < count; ++i)
        sum += getGaussian(0.2f);
    EXPECT_NEAR(0.5, sum / count, 0.01);
}
