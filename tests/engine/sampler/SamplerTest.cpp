/*
 * Exercises the sampler's lookup tables, stored settings and voice handling: mute-group chokes,
 * note-offs, gate lengths, cuts, control events, trigger modes and the time budget. Notes and cuts
 * go through a bounded queue that each process call takes from. The threaded tests send from
 * several threads while an audio thread renders, then check that every hit was heard, that the
 * held voice sounded in every buffer and that nothing was refused. The later tests check that a
 * holder of the whole engine lock applies the queue itself. The parametrised cases run the
 * engine's own sampler on the host driver, switching to a null driver and back, or sending into a
 * full queue under the whole lock.
 */
#include "EngineFixture.h"
#include "SamplerTestSupport.h"

#include "engine/core/engine/AControlEvent.h"
#include "engine/core/engine/AGlobals.h"
#include "engine/core/engine/AudioEngine.h"
#include "engine/core/realtime/ARtReleaseQueue.h"
#include "engine/core/realtime/EngineLock.h"
#include "engine/drivers/AudioOutput.h"
#include "engine/model/Song.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

using namespace SamplerTest;

namespace
{
    class SamplerVoicesTest : public SamplerFixture
    {
    protected:
        // Builds a control event for one track and controller, with 0 as the last constructor
        // argument.
        boost::shared_ptr<AControlEvent> Event(int track, unsigned controller, float value)
        {
            return boost::shared_ptr<AControlEvent>(new AControlEvent(track, controller, value, 0));
        }
    };
}

TEST(SamplerTablesTest, SquareRootAndQuarterSineComeFromTheirTables)
{
    Sampler sampler;
    // The table gives 0.7043 for the root of 0.5 rather than 0.7071, so every gain built from it
    // carries that rounding.
    EXPECT_NEAR(Sampler::Sqrt(0.5f), 0.7043f, 1e-4f);
    EXPECT_FLOAT_EQ(Sampler::Sqrt(1.0f), 1.0f);
    EXPECT_EQ(Sampler::Sqrt(0.0f), 0.0f);
    EXPECT_NEAR(Sampler::HalfPiSine(0.5f), 0.7027f, 1e-4f);
    EXPECT_EQ(Sampler::HalfPiSine(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(Sampler::HalfPiSine(1.0f), 1.0f);
    // Arguments outside 0 … 1 are limited.
    EXPECT_FLOAT_EQ(Sampler::Sqrt(3.0f), 1.0f);
    EXPECT_EQ(Sampler::HalfPiSine(-2.0f), 0.0f);
}

TEST(SamplerSettingsTest, PitchBendAndLevelsAreStored)
{
    Sampler sampler;
    const float range = sampler.PitchBendRange();
    EXPECT_FLOAT_EQ(range, 12.0f);
    sampler.SetGlobalPitchBend(0.25f);
    // Bend 0 to 1 maps linearly onto −range to +range: 0.25 gives −6 and 0.5 gives 0, with the
    // range at 12.
    EXPECT_FLOAT_EQ(sampler.GlobalPitchBend(), -range / 2.0f);
    sampler.SetGlobalPitchBend(0.5f);
    EXPECT_FLOAT_EQ(sampler.GlobalPitchBend(), 0.0f);
    sampler.SetGlobalPitchBend(1.0f);
    EXPECT_FLOAT_EQ(sampler.GlobalPitchBend(), range);

    EXPECT_FLOAT_EQ(sampler.MasterVolume(), 1.0f);
    sampler.SetMasterVolume(0.5f);
    EXPECT_FLOAT_EQ(sampler.MasterVolume(), 0.5f);
    // The sampler creates its own preview instrument, named "preview", at volume 0.8.
    EXPECT_FLOAT_EQ(sampler.PreviewInstrument()->get_volume(), 0.8f);
    EXPECT_EQ(sampler.PreviewInstrument()->get_name(), "preview");
}

TEST_F(SamplerVoicesTest, ANoteWithoutInstrumentIsRefused)
{
    // A note without an instrument and a null note are both refused, and neither becomes a voice.
    EXPECT_FALSE(fSampler.note_on(MakeNote(boost::shared_ptr<Instrument>())));
    EXPECT_FALSE(fSampler.note_on(boost::shared_ptr<Note>()));
    EXPECT_EQ(fSampler.NumPlayingNotes(), 0);
}

TEST_F(SamplerVoicesTest, WithoutADriverNothingIsRendered)
{
    // A sampler built outside the fixture has no driver, so process returns without writing and
    // the planted 5.0 stays.
    Sampler idle;
    idle.get_main_out_L()[0] = 5.0f;
    idle.process(256, currentTimeMs(), 1.0e9f, nullptr);
    EXPECT_EQ(idle.get_main_out_L()[0], 5.0f);
}

TEST_F(SamplerVoicesTest, AMuteGroupChokesOtherInstrumentsOnTheSameTrack)
{
    auto first = MakeInstrument("1");
    auto second = MakeInstrument("2");
    auto third = MakeInstrument("3");
    first->set_mute_group(3);
    second->set_mute_group(3);
    AddLayer(first, 0, MakeSample(Constant(4096, 1.0f)));
    // The second and third instruments play silent samples, so fLeft shows the first voice alone.
    AddLayer(second, 0, MakeSample(Constant(4096, 0.0f)));
    AddLayer(third, 0, MakeSample(Constant(4096, 0.0f)));
    fSampler.note_on(MakeNote(first, 1.0f, 0.0f, -1, 5, 0));
    Render(256);

    // Starts 100 frames into the next buffer: the first voice's release begins there.
    fSampler.note_on(MakeNote(second, 1.0f, 0.0f, -1, 5, 356));
    fSampler.note_on(MakeNote(second, 1.0f, 0.0f, -1, 6, 356));   // another track: no choke
    fSampler.note_on(MakeNote(third, 1.0f, 0.0f, -1, 5, 356));    // no mute group: no choke
    Render(256);
    EXPECT_FLOAT_EQ(fLeft[99], Gain());
    EXPECT_EQ(fLeft[100], 0.0f);
}

TEST_F(SamplerVoicesTest, ChokeSparesTheSameInstrumentAndOtherTracks)
{
    auto first = MakeInstrument("1");
    first->set_mute_group(3);
    AddLayer(first, 0, MakeSample(Constant(4096, 1.0f)));
    auto other = MakeInstrument("2");
    other->set_mute_group(3);
    AddLayer(other, 0, MakeSample(Constant(4096, 0.0f)));
    fSampler.note_on(MakeNote(first, 1.0f, 0.0f, -1, 5));
    // Two notes of the same instrument on one track both keep sounding (2 · Gain), and the
    // same-group note on track 4 chokes neither.
    fSampler.note_on(MakeNote(first, 1.0f, 0.0f, -1, 5));
    fSampler.note_on(MakeNote(other, 1.0f, 0.0f, -1, 4));
    Render(256);
    EXPECT_FLOAT_EQ(fLeft[255], 2.0f * Gain());
}

TEST_F(SamplerVoicesTest, NoteOffReleasesTheInstrumentsVoicesOnItsTrack)
{
    auto instrument = MakeInstrument("7", 50.0f);
    AddLayer(instrument, 0, MakeSample(Constant(4096, 1.0f)));
    // A copy with the same id stands for the instrument after a kit reload.
    boost::shared_ptr<Instrument> copy(new Instrument(*instrument));
    auto a = MakeNote(instrument, 1.0f, 0.0f, -1, 2);
    auto b = MakeNote(copy, 1.0f, 0.0f, -1, 2);
    auto c = MakeNote(instrument, 1.0f, 0.0f, -1, 3);
    for (auto& note : {a, b, c})
        fSampler.note_on(note);
    Render(64);

    // Matching goes by instrument and track, so the copy's voice is released too, while the voice
    // on track 3 is untouched.
    fSampler.note_off(MakeNote(instrument, 0.0f, 0.0f, -1, 2, 64), true);
    Apply();
    EXPECT_EQ(a->m_envelope.state(), ADSR::kRelease);
    EXPECT_EQ(b->m_envelope.state(), ADSR::kRelease);
    EXPECT_NE(c->m_envelope.state(), ADSR::kRelease);
    EXPECT_EQ(a->get_lenght(), -1);   // not a gate instrument

    // The 50-frame release ends within these two buffers, so only the track 3 voice remains.
    Render(64);   // the release runs out
    Render(64);
    EXPECT_EQ(fSampler.NumPlayingNotes(), 1);
}

TEST_F(SamplerVoicesTest, NoteOffGivesGateVoicesALength)
{
    // One tick is 100 frames, and the release is 2000 frames.
    fOutput.m_transport.m_nTickSize = 100.0f;
    auto instrument = MakeInstrument("9", 2000.0f);
    instrument->set_trigger_mode(Instrument::kTriggerGate);
    AddLayer(instrument, 0, MakeSample(Constant(10000, 1.0f)));
    auto voice = MakeNote(instrument, 1.0f, 0.0f, -1, 1, 0);
    fSampler.note_on(voice);
    Render(1000);
    fSampler.note_off(MakeNote(instrument, 0.0f, 0.0f, -1, 1, 1000), true);
    Apply();
    EXPECT_EQ(voice->get_lenght(), 30);   // (1000 played + 2000 release + 0 delay) ÷ 100
}

TEST_F(SamplerVoicesTest, GateNoteOffBeforeAnyTempoEndsTheVoiceWithItsRelease)
{
    // With no tempo set the tick size is 0. The gate voice gets length 0 and ends through its
    // 100-frame release alone.
    ASSERT_EQ(fOutput.m_transport.m_nTickSize, 0.0f);
    auto instrument = MakeInstrument("9", 100.0f);
    instrument->set_trigger_mode(Instrument::kTriggerGate);
    AddLayer(instrument, 0, MakeSample(Constant(10000, 1.0f)));
    auto voice = MakeNote(instrument, 1.0f, 0.0f, -1, 1, 0);
    fSampler.note_on(voice);
    Render(256);
    fSampler.note_off(MakeNote(instrument, 0.0f, 0.0f, -1, 1, 256), true);
    Apply();
    EXPECT_EQ(voice->get_lenght(), 0);
    Render(256);
    // In the next buffer the release is still sounding at frame 50 and has ended by frame 150.
    EXPECT_GT(fLeft[50], 0.0f);
    EXPECT_EQ(fLeft[150], 0.0f);
    Render(256);
    EXPECT_EQ(fSampler.NumPlayingNotes(), 0);
}

TEST_F(SamplerVoicesTest, CutsRemoveExactlyTheirVoices)
{
    auto drums = MakeInstrument("1");
    auto bass = MakeInstrument("2");
    AddLayer(drums, 0, MakeSample(Constant(4096, 1.0f)));
    AddLayer(bass, 0, MakeSample(Constant(4096, 1.0f)));
    // This starts two drum voices on track 4, one on track 5, and a bass voice on track 4. Cutting
    // track 4 leaves only the drum voice on track 5. After a bass voice on track 6 is added,
    // cutting the drums leaves that bass voice.
    for (int track : {4, 4, 5})
        fSampler.note_on(MakeNote(drums, 1.0f, 0.0f, -1, track));
    fSampler.note_on(MakeNote(bass, 1.0f, 0.0f, -1, 4));
    fSampler.StopPlayingNotesOnTrack(4);
    // Cuts are queued, so Apply is needed before the counts change.
    Apply();
    EXPECT_EQ(fSampler.NumPlayingNotes(), 1);
    fSampler.note_on(MakeNote(bass, 1.0f, 0.0f, -1, 6));
    fSampler.stop_playing_notes(drums);
    Apply();
    EXPECT_EQ(fSampler.NumPlayingNotes(), 1);
    fSampler.stop_playing_all_notes();
    Apply();
    EXPECT_EQ(fSampler.NumPlayingNotes(), 0);
}

TEST_F(SamplerVoicesTest, ControlEventsActFromTheNextBuffer)
{
    const std::vector<float> source = Ramp(2048);
    auto instrument = MakeInstrument("1");
    AddLayer(instrument, 0, MakeSample(source));
    fSampler.note_on(MakeNote(instrument, 1.0f, 0.0f, -1, 7));
    // Controller 1 sets a track's pitch offset in semitones, and controller 2 sets its filter
    // frequency offset. Events for a track that doesn't exist, and null events, are ignored.
    fSampler.AddControlEvent(Event(7, 1, 2.0f));
    fSampler.AddControlEvent(Event(7, 2, 0.3f));
    fSampler.AddControlEvent(Event(16, 1, 5.0f));   // no such track
    fSampler.AddControlEvent(boost::shared_ptr<AControlEvent>());
    Render(64);
    EXPECT_FLOAT_EQ(fSampler.TrackPitchOffset(7), 2.0f);
    EXPECT_FLOAT_EQ(fSampler.TrackFilterFrequencyOffset(7), 0.3f);
    const double step = std::pow(1.0594630943593, 2.0);
    // Two semitones give a step of 2^(2/12). Frame 10 reads at 10 · step, and because the ramp is
    // linear there, the interpolated value is exactly (1 + 10 · step) / 1024.
    EXPECT_NEAR(fLeft[10], (1.0 + 10.0 * step) / 1024.0 * Gain(), 1e-5);   // the ramp holds (i + 1) / 1024

    // Resetting one track clears its pitch offset but leaves the filter offset at 0.3.
    fSampler.ResetControlValuesOnTrack(7);
    EXPECT_FLOAT_EQ(fSampler.TrackPitchOffset(7), 0.0f);
    EXPECT_FLOAT_EQ(fSampler.TrackFilterFrequencyOffset(7), 0.3f);
    fSampler.AddControlEvent(Event(7, 1, 1.0f));
    Render(64);
    fSampler.ResetControlValues();
    EXPECT_FLOAT_EQ(fSampler.TrackPitchOffset(7), 0.0f);
}

TEST_F(SamplerVoicesTest, AHeldGateVoiceStartsAgainAndAHeldOneShotGateVoiceEnds)
{
    auto gate = MakeInstrument("1");
    gate->set_trigger_mode(Instrument::kTriggerGate);
    AddLayer(gate, 0, MakeSample(Constant(100, 1.0f)));
    auto oneShotGate = MakeInstrument("2");
    oneShotGate->set_trigger_mode(Instrument::kTriggerOneShotGate);
    AddLayer(oneShotGate, 0, MakeSample(Constant(100, 1.0f)));
    fSampler.note_on(MakeNote(gate));
    fSampler.note_on(MakeNote(oneShotGate));
    Render(128);
    EXPECT_EQ(Sounding(), 100);
    // After one buffer only the gate voice remains; the one-shot gate voice ended with its 100
    // frames.
    EXPECT_EQ(fSampler.NumPlayingNotes(), 1);
    Render(128);
    EXPECT_EQ(Sounding(), 100);
    // The gate voice starts again at frame 0 of the next buffer and sounds alone there, at exactly
    // Gain.
    EXPECT_FLOAT_EQ(fLeft[0], Gain());
}

TEST_F(SamplerVoicesTest, OverTheTimeBudgetVoicesAreDroppedAfterTheFirstSecond)
{
    auto instrument = MakeInstrument("1");
    AddLayer(instrument, 0, MakeSample(Constant(8192, 1.0f)));
    std::vector<float> inL(256, 0.25f), inR(256, 0.25f);
    fSampler.SetInputBuffers(inL.data(), inR.data());
    fSampler.EnableExternalInput(true);
    // Each cycle here reports a start time 1000 ms in the past and passes 10 as the third
    // argument, where the other tests pass 1.0e9.
    const float longAgo = currentTimeMs() - 1000.0f;

    // At 44100 Hz, frame 40000 still lies inside the first second, so the voices are kept.
    fOutput.m_transport.m_nFrames = 40000;
    fSampler.note_on(MakeNote(instrument, 1.0f, 0.0f, -1, -1, 40000));
    fSampler.note_on(MakeNote(instrument, 1.0f, 0.0f, -1, -1, 40000));
    fSampler.process(256, longAgo, 10.0f, nullptr);
    EXPECT_EQ(fSampler.NumPlayingNotes(), 2);
    // Two constant voices at Gain each, plus the 0.25 input, push the first frame above 2 · Gain.
    EXPECT_GT(fSampler.get_main_out_L()[0], 2.0f * Gain());   // voices and input

    fOutput.m_transport.m_nFrames = 50000;
    // At frame 50000, past the first second, the voices are dropped and the external input is not
    // mixed either.
    fSampler.process(256, longAgo, 10.0f, nullptr);
    EXPECT_EQ(fSampler.NumPlayingNotes(), 0);
    EXPECT_EQ(fSampler.get_main_out_L()[0], 0.0f);   // nothing, not even the input
}

TEST_F(SamplerVoicesTest, TheAudioThreadNeverWaitsForTheVoiceLock)
{
    // A held voice: a looped gate sample at a constant level, heard in every frame.
    auto held = MakeInstrument("held");
    held->set_trigger_mode(Instrument::kTriggerGate);
    AddLayer(held, 0, MakeSample(Constant(1024, 0.25f), {}, 44100, true, 0, 1024));
    fSampler.note_on(MakeNote(held, 1.0f, 0.0f, -1, 15));
    // A looped gate sample at 0.25 gives this exact level in every frame while the voice plays.
    const float heldLevel = 0.25f * Gain();
    // The first buffer builds what the sampler reads once (the effect buses): the audio runs
    // already when the senders begin.
    Render(64);
    // The first buffer is rendered before any sender thread starts.
    ASSERT_EQ(fLeft[63], heldLevel);
    // What the other threads send: hits of 16 frames at full level, each one counted in the
    // first frame of the buffer that plays it; and silent held voices, each cut again by its
    // sender right after it starts: one left over would mean a cut acted before its note.
    auto hit = MakeInstrument("hit");
    AddLayer(hit, 0, MakeSample(Constant(16, 1.0f)));
    constexpr int kSenders = 3;
    constexpr int kRounds = 3000;
    std::vector<boost::shared_ptr<Instrument>> silent;
    for (int t = 0; t < kSenders; ++t)
    {
        silent.push_back(MakeInstrument("silent" + std::to_string(t)));
        silent.back()->set_trigger_mode(Instrument::kTriggerGate);
        AddLayer(silent.back(), 0, MakeSample(Constant(256, 0.0f), {}, 44100, true, 0, 256));
    }

    std::atomic<int> sendersDone{0};
    long buffers = 0;
    long buffersWithoutTheHeldVoice = 0;
    long hitsHeard = 0;
    std::thread audio([&] {
        AudioEngine::AudioThreadScope scope;
        // Until every sender is done and everything sent has played out.
        for (int quiet = 0; quiet < 3;)
        {
            const bool done = sendersDone.load() == kSenders;
            fSampler.process(64, currentTimeMs(), 1.0e9f, nullptr);
            const float* left = fSampler.get_main_out_L();
            ++buffers;
            // A buffer whose last frame misses the held level means a cycle went out without the
            // voices.
            if (left[63] != heldLevel)
                ++buffersWithoutTheHeldVoice;
            // Each 16-frame hit adds Gain to frame 0 of the buffer that starts it. Hits starting
            // in the same buffer add up, so the rounded excess counts them all.
            hitsHeard += std::lround((left[0] - heldLevel) / Gain());
            fOutput.m_transport.m_nFrames += 64;
            quiet = done ? quiet + 1 : 0;
        }
    });
    std::vector<std::thread> senders;
    for (int t = 0; t < kSenders; ++t)
    {
        senders.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i)
            {
                // Each round sends a silent gate note, cuts it, then sends a hit, all on the
                // sender's own track.
                EXPECT_TRUE(fSampler.note_on(MakeNote(silent[t], 1.0f, 0.0f, -1, t)));
                fSampler.stop_playing_notes(silent[t]);
                EXPECT_TRUE(fSampler.note_on(MakeNote(hit, 1.0f, 0.0f, -1, t)));
            }
            ++sendersDone;
        });
    }
    // While the senders run, this thread drains the release queue every millisecond, and it drains
    // once more after every thread has joined.
    while (sendersDone.load() < kSenders)
    {
        ARtReleaseQueue::Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (std::thread& sender : senders)
        sender.join();
    audio.join();
    ARtReleaseQueue::Drain();

    EXPECT_GT(buffers, 0);
    EXPECT_EQ(buffersWithoutTheHeldVoice, 0) << "of " << buffers;
    EXPECT_EQ(hitsHeard, kSenders * kRounds);
    // Only the held voice is left, so every silent voice was cut after its own note-on.
    EXPECT_EQ(fSampler.NumPlayingNotes(), 1);
    EXPECT_EQ(fSampler.DroppedOperations(), 0u);
}

TEST_F(SamplerVoicesTest, AFullQueueWithNoCycleTakingAnythingRefusesAndCounts)
{
    auto instrument = MakeInstrument("1");
    AddLayer(instrument, 0, MakeSample(Constant(4096, 0.5f)));
    // Standard error is captured so the refusal report can be found in it.
    testing::internal::CaptureStderr();
    for (std::size_t i = 0; i < Sampler::kQueueCapacity; ++i)
        ASSERT_TRUE(fSampler.note_on(MakeNote(instrument))) << i;
    // No audio runs: the next sender waits a while, then its note is refused, counted and
    // reported; the senders after it are refused at once until a cycle takes something.
    EXPECT_FALSE(fSampler.note_on(MakeNote(instrument)));
    // The cut is refused too, making two refusals with only one message checked for.
    fSampler.StopPlayingNotesOnTrack(3);
    EXPECT_EQ(fSampler.QueueRefusals(), 2u);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("a note or stop was lost"), std::string::npos);
    // What the queue holds is all played.
    Render(64);
    // Every queued note becomes a voice; the two refused operations add none.
    EXPECT_EQ(fSampler.NumPlayingNotes(), static_cast<int>(Sampler::kQueueCapacity));
    EXPECT_EQ(fSampler.DroppedOperations(), 0u);
    // Once a cycle has emptied the queue, sends are accepted again.
    EXPECT_TRUE(fSampler.note_on(MakeNote(instrument)));
    fSampler.stop_playing_all_notes();
    Render(64);
    EXPECT_EQ(fSampler.NumPlayingNotes(), 0);
}

TEST_F(SamplerVoicesTest, LiveNotesFromOtherThreadsMeetTheAudioThreadSafely)
{
    auto instrument = MakeInstrument("1");
    AddLayer(instrument, 0, MakeSample(Constant(64, 0.5f)));
    std::atomic<bool> done{false};
    std::thread audio([&] {
        AudioEngine::AudioThreadScope scope;
        while (!done)
            fSampler.process(64, currentTimeMs(), 1.0e9f, nullptr);
    });
    std::vector<std::thread> players;
    for (int t = 0; t < 3; ++t)
    {
        players.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i)
            {
                fSampler.note_on(MakeNote(instrument, 1.0f, 0.0f, -1, t));
                // Every seventh note is followed by a note-off and every fiftieth by a cut of the
                // whole track.
                if (i % 7 == 0)
                    fSampler.note_off(MakeNote(instrument, 0.0f, 0.0f, -1, t), true);
                if (i % 50 == 0)
                    fSampler.StopPlayingNotesOnTrack(t);
            }
        });
    }
    for (std::thread& player : players)
        player.join();
    done = true;
    audio.join();
    // Two more cycles take whatever was still queued and let its 64-frame sample play out, so no
    // voice is left.
    fSampler.process(64, currentTimeMs(), 1.0e9f, nullptr);
    fSampler.process(64, currentTimeMs(), 1.0e9f, nullptr);
    EXPECT_EQ(fSampler.NumPlayingNotes(), 0);
}

TEST_F(SamplerVoicesTest, AHolderOfTheWholeEngineLockStandsInForTheAudioThread)
{
    auto held = MakeInstrument("held");
    held->set_trigger_mode(Instrument::kTriggerGate);
    AddLayer(held, 0, MakeSample(Constant(256, 0.25f), {}, 44100, true, 0, 256));
    // No cycle takes anything: the queue fills with held voices on tracks 0 and 1.
    for (std::size_t i = 0; i < Sampler::kQueueCapacity; ++i)
        ASSERT_TRUE(fSampler.note_on(MakeNote(held, 1.0f, 0.0f, -1, static_cast<int>(i % 2))));
    {
        EngineLock lock("SamplerVoicesTest");
        // The holder applies what waits, then its own cut, at once.
        fSampler.StopPlayingNotesOnTrack(0);
        // Half the queued voices were on track 0 and are cut, leaving half.
        EXPECT_EQ(fSampler.NumPlayingNotes(), static_cast<int>(Sampler::kQueueCapacity / 2));
        EXPECT_TRUE(fSampler.note_on(MakeNote(held, 1.0f, 0.0f, -1, 2)));
        // The new note becomes a voice at once, without waiting for a cycle.
        EXPECT_EQ(fSampler.NumPlayingNotes(), static_cast<int>(Sampler::kQueueCapacity / 2 + 1));
    }
    // Nothing was refused even though the queue was full when the lock holder sent.
    EXPECT_EQ(fSampler.QueueRefusals(), 0u);
    // Outside the lock this cut is queued and takes effect in the next render, leaving only the
    // track 2 voice.
    fSampler.StopPlayingNotesOnTrack(1);
    Render(64);
    EXPECT_EQ(fSampler.NumPlayingNotes(), 1);
    EXPECT_FLOAT_EQ(fLeft[63], 0.25f * Gain());
}

TEST_F(SamplerVoicesTest, HoldersOfTheWholeEngineLockAndTheCycleNeverPlayTheVoicesAtOnce)
{
    // The cycle takes the lock as the engine's does: whole, else the sound part alone, else it
    // goes out silent. Holders send notes and cut them again while cycles run beside them.
    AudioEngine* engine = AudioEngine::get_instance();
    constexpr int kHolders = 2;
    constexpr int kRounds = 200;
    std::vector<boost::shared_ptr<Instrument>> instruments;
    for (int t = 0; t <= kHolders; ++t)
    {
        instruments.push_back(MakeInstrument("held" + std::to_string(t)));
        instruments.back()->set_trigger_mode(Instrument::kTriggerGate);
        AddLayer(instruments.back(), 0, MakeSample(Constant(256, 0.0f), {}, 44100, true, 0, 256));
    }
    std::atomic<int> sendersDone{0};
    std::thread audio([&] {
        AudioEngine::AudioThreadScope scope;
        for (int quiet = 0; quiet < 3;)
        {
            const bool done = sendersDone.load() == kHolders + 1;
            // A cycle that gets neither the whole lock nor the sound part renders nothing for that
            // round.
            if (engine->try_lock("SamplerVoicesTest cycle"))
            {
                fSampler.process(64, currentTimeMs(), 1.0e9f, nullptr);
                engine->unlock();
            }
            else if (engine->TryLockSound())
            {
                fSampler.process(64, currentTimeMs(), 1.0e9f, nullptr, true);
                engine->UnlockSound();
            }
            quiet = done ? quiet + 1 : 0;
        }
    });
    std::vector<std::thread> senders;
    for (int t = 0; t <= kHolders; ++t)
    {
        senders.emplace_back([&, t] {
            const boost::shared_ptr<Instrument>& instrument = instruments[t];
            for (int i = 0; i < kRounds; ++i)
            {
                // The last sender holds nothing and hands its notes over.
                std::unique_ptr<EngineLock> lock(t < kHolders ? new EngineLock("SamplerVoicesTest holder") : nullptr);
                // Each round's lock, when there is one, spans both the note-on and its cut and is
                // released at the end of the iteration.
                EXPECT_TRUE(fSampler.note_on(MakeNote(instrument, 1.0f, 0.0f, -1, t)));
                fSampler.stop_playing_notes(instrument);
            }
            ++sendersDone;
        });
    }
    for (std::thread& sender : senders)
        sender.join();
    audio.join();
    Render(64);
    // Every sent note was cut again, and none was refused.
    EXPECT_EQ(fSampler.NumPlayingNotes(), 0);
    EXPECT_EQ(fSampler.QueueRefusals(), 0u);
}

namespace
{
    // The engine's own sampler on the plug-in host's driver, rendered block by block from the
    // test; its driver is swapped for the silent one (no device) and back as the settings do.
    class VoiceQueueAtTheDeviceTest : public EngineTest::HostDrivenEngine
    {
    protected:
        void SetUp() override
        {
            HostDrivenEngine::SetUp();
            GiveSong();
            // The hit instrument plays a 4096-frame constant sample at 0.5.
            fHit = MakeInstrument("hit");
            AddLayer(fHit, 0, MakeSample(Constant(4096, 0.5f)));
            // A gate voice on a looped sample sounds until it is released or cut.
            fHeld = MakeInstrument("held");
            fHeld->set_trigger_mode(Instrument::kTriggerGate);
            AddLayer(fHeld, 0, MakeSample(Constant(256, 0.25f), {}, 44100, true, 0, 256));
        }

        // Returns the sampler owned by the engine singleton, not a fixture-local one.
        static Sampler* Voices() { return AudioEngine::get_instance()->get_sampler(); }

        // Restarts the drivers on that kind; "Alsa" is refused and leaves the silent driver.
        void RestartOn(const char* kind, const char* expected)
        {
            EngineTest::UseDriver(kind);
            Engine()->restartDrivers("default", "default");
            // The class name of the active output shows which driver the restart actually left
            // running.
            ASSERT_EQ(expected, Output()->get_class_name());
        }
        void NoDevice() { RestartOn("Alsa", "NullDriver"); }
        void OpenDevice() { RestartOn("APluginDriver", "APluginDriver"); }

        // The loudest sample of the last block.
        float Peak(unsigned frames = 512) const
        {
            float peak = 0.0f;
            for (unsigned i = 0; i < frames; ++i)
                peak = std::max({peak, std::fabs(fLeft[i]), std::fabs(fRight[i])});
            return peak;
        }

        boost::shared_ptr<Instrument> fHit;
        boost::shared_ptr<Instrument> fHeld;
    };

    // What is sent while no device runs.
    enum class WithNoDevice
    {
        kHitsPastTheQueue,
        kHitsAndAPitchWheel,
        kAPreview,
        kACutOfAHeldVoice,
        kAReleaseOfAHeldVoice
    };

    struct NoDeviceCase
    {
        const char* name;
        WithNoDevice sent;
    };

    class SentWithNoDeviceTest : public VoiceQueueAtTheDeviceTest, public ::testing::WithParamInterface<NoDeviceCase>
    {
    };

    // Which holder of the whole engine lock sends into the full queue.
    enum class Holder
    {
        kSongChange,
        kSongRemoval,
        kStop,
        kPreview
    };

    struct HolderCase
    {
        const char* name;
        Holder holder;
        int voicesLeft;
    };

    class WholeLockHolderTest : public VoiceQueueAtTheDeviceTest, public ::testing::WithParamInterface<HolderCase>
    {
    };
}

TEST_P(SentWithNoDeviceTest, NothingSentWithNoDeviceSoundsWhenOneOpens)
{
    const WithNoDevice sent = GetParam().sent;
    // The two held cases first start a looped gate voice on track 3 and confirm it is heard.
    const bool held = sent == WithNoDevice::kACutOfAHeldVoice || sent == WithNoDevice::kAReleaseOfAHeldVoice;
    if (held)
    {
        ASSERT_TRUE(Voices()->note_on(MakeNote(fHeld, 1.0f, 0.0f, -1, 3)));
        Drive();
        ASSERT_GT(Peak(), 0.0f);
    }
    NoDevice();
    // More than the queue holds, and no cycle runs: every send returns, none is refused.
    switch (sent)
    {
    case WithNoDevice::kHitsPastTheQueue:
        // 2 · kQueueCapacity + 1 sends, more than the queue holds with no cycle running.
        for (std::size_t i = 0; i < 2 * Sampler::kQueueCapacity + 1; ++i)
            Voices()->note_on(MakeNote(fHit));
        break;
    case WithNoDevice::kHitsAndAPitchWheel:
        for (int i = 0; i < 10; ++i)
            Voices()->note_on(MakeNote(fHit, 1.0f, 0.0f, -1, 3));
        Voices()->AddControlEvent(boost::shared_ptr<AControlEvent>(new AControlEvent(3, 1, 2.0f, 0)));
        break;
    case WithNoDevice::kAPreview:
        Voices()->preview_instrument(fHit);
        break;
    case WithNoDevice::kACutOfAHeldVoice:
        for (std::size_t i = 0; i < 2 * Sampler::kQueueCapacity + 1; ++i)
            Voices()->stop_playing_all_notes();
        break;
    case WithNoDevice::kAReleaseOfAHeldVoice:
        Voices()->note_off(MakeNote(fHeld, 0.0f, 0.0f, -1, 3), true);
        break;
    }
    // Nothing is refused while no device is open.
    EXPECT_EQ(Voices()->QueueRefusals(), 0u);

    OpenDevice();
    Drive();
    // The first block on the reopened device is silent: no voice, control value or preview sent
    // earlier survives.
    EXPECT_EQ(Peak(), 0.0f) << "the first buffer of the new device";
    EXPECT_EQ(Voices()->NumPlayingNotes(), 0);
    // The pitch-wheel event for track 3 was not applied either.
    EXPECT_EQ(Voices()->TrackPitchOffset(3), 0.0f);
    // What is struck now sounds at once.
    ASSERT_TRUE(Voices()->note_on(MakeNote(fHit)));
    Drive();
    EXPECT_GT(Peak(), 0.0f);
    EXPECT_EQ(Voices()->QueueRefusals(), 0u);
}

INSTANTIATE_TEST_SUITE_P(VoiceQueue, SentWithNoDeviceTest,
                         ::testing::Values(NoDeviceCase{"HitsPastTheQueue", WithNoDevice::kHitsPastTheQueue},
                                           NoDeviceCase{"HitsAndAPitchWheel", WithNoDevice::kHitsAndAPitchWheel},
                                           NoDeviceCase{"APreview", WithNoDevice::kAPreview},
                                           NoDeviceCase{"ACutOfAHeldVoice", WithNoDevice::kACutOfAHeldVoice},
                                           NoDeviceCase{"AReleaseOfAHeldVoice", WithNoDevice::kAReleaseOfAHeldVoice}),
                         [](const ::testing::TestParamInfo<NoDeviceCase>& info) { return info.param.name; });

TEST_P(WholeLockHolderTest, ACutSentIntoAFullQueueActsAtOnce)
{
    const Holder holder = GetParam().holder;
    // The stop case needs the engine playing so that there is something to stop.
    if (holder == Holder::kStop)
    {
        Play();
        ASSERT_EQ(Engine()->getState(), kEngineStatePlaying);
    }
    // The preview case previews the held instrument once before the queue fills.
    if (holder == Holder::kPreview)
        Voices()->preview_instrument(fHeld);
    // No cycle runs meanwhile (as none does while the whole lock is held): the queue fills.
    for (std::size_t i = 0; i < Sampler::kQueueCapacity; ++i)
        ASSERT_TRUE(Voices()->note_on(MakeNote(fHeld, 1.0f, 0.0f, -1, static_cast<int>(i % 4))));
    // Each holder's action runs while the queue is full and no cycle can take from it.
    switch (holder)
    {
    case Holder::kSongChange:
        Engine()->setSong(EngineTest::NewSong());
        break;
    case Holder::kSongRemoval:
        Engine()->removeSong();
        break;
    case Holder::kStop:
        Globals()->audioEngine_stop(true);
        break;
    case Holder::kPreview:
        // Cuts the voices of the instrument previewed before, then previews it again.
        Voices()->preview_instrument(fHeld);
        break;
    }
    EXPECT_EQ(Voices()->QueueRefusals(), 0u);
    // Two driven blocks let any queued leftovers take effect before counting.
    Drive();
    Drive();
    // Only the preview case leaves a voice, the held instrument previewed again.
    EXPECT_EQ(Voices()->NumPlayingNotes(), GetParam().voicesLeft);
    if (GetParam().voicesLeft == 0)
    {
        EXPECT_EQ(Peak(), 0.0f);
    }
}

// The lambda gives each instantiated case its name field as the test-name suffix.
INSTANTIATE_TEST_SUITE_P(VoiceQueue, WholeLockHolderTest,
                         ::testing::Values(HolderCase{"SongChange", Holder::kSongChange, 0},
                                           HolderCase{"SongRemoval", Holder::kSongRemoval, 0},
                                           HolderCase{"Stop", Holder::kStop, 0},
                                           HolderCase{"Preview", Holder::kPreview, 1}),
                         [](const ::testing::TestParamInfo<HolderCase>& info) { return info.param.name; });
