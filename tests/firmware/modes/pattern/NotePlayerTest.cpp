// The note player, the pads' and MIDI notes' one road to the sampler in kit and pattern mode:
// a release reaches what the note struck, on the instrument and track it struck it, whatever
// the target is by then; a note struck elsewhere is released on the target's kit; and notes
// played from several threads at once, or while the engine's note pool is dry, all end. Voices
// are counted on the host-driven engine.

#include "EngineFixture.h"
#include "SamplerTestSupport.h"

#include "engine/core/engine/AudioEngine.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/core/facade/CoreNotes.h"
#include "engine/model/Instrument.h"
#include "engine/model/InstrumentList.h"
#include "engine/model/Note.h"
#include "engine/sampler/Sampler.h"
#include "firmware/modes/model/notes/ANotePlayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
class NotePlayerTest : public EngineTest::HostDrivenEngine
{
protected:
    void SetUp() override
    {
        HostDrivenEngine::SetUp();
        GiveSong();
        for (int kit = 0; kit < 2; ++kit)
        {
            for (unsigned note = 36; note < 40; ++note)
            {
                // Gate instruments on a looped sample: a voice sounds until it is released.
                auto instrument = SamplerTest::MakeInstrument(std::to_string(note));
                instrument->set_trigger_mode(D2Urod::Instrument::kTriggerGate);
                SamplerTest::AddLayer(instrument, 0,
                                      SamplerTest::MakeSample(SamplerTest::Constant(256, 0.1f), {}, 44100, true, 0, 256));
                fKits[kit].add(instrument, note);
                // Each kit its own instruments: another id for the same note.
                instrument->set_id("kit" + std::to_string(kit) + "-" + std::to_string(note));
            }
        }
    }

    ANotePlayer::Target On(int kit, int track)
    {
        ANotePlayer::Target target;
        target.instruments = &fKits[kit];
        target.track = track;
        target.strip = track >= 0 ? &fStrip : nullptr;
        return target;
    }

    static D2Urod::Sampler* TheSampler() { return D2Urod::AudioEngine::get_instance()->get_sampler(); }

    // The voices after a few buffers: released gate voices have run out by then.
    int VoicesLeft()
    {
        for (int block = 0; block < 8; ++block)
            Drive(256);
        return TheSampler()->NumPlayingNotes();
    }

    D2Urod::InstrumentList fKits[2];
    Core::MixxParameters fStrip;
    ANotePlayer fPlayer;
};
}

TEST_F(NotePlayerTest, AReleaseReachesWhatTheNoteStruckWhateverTheTargetIsByThen)
{
    struct Case
    {
        const char* what;
        ANotePlayer::Target strike;
        ANotePlayer::Target release;
    };
    const Case cases[] = {
        {"the same kit and track", On(0, 3), On(0, 3)},
        {"another kit became current", On(0, 3), On(1, 3)},
        {"the track changed", On(0, 3), On(1, 5)},
        {"kit mode, no track", On(0, -1), On(1, -1)},
        {"no kit any more", On(0, 3), ANotePlayer::Target()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(fPlayer.NoteOn(36, 0.9f, c.strike));
        EXPECT_EQ(1, VoicesLeft());
        EXPECT_EQ(std::vector<unsigned long>{36}, fPlayer.SoundingNotes());
        EXPECT_TRUE(fPlayer.NoteOff(36, c.release));
        EXPECT_EQ(0, fPlayer.Strikes(36));
        EXPECT_EQ(0, VoicesLeft());
    }
}

TEST_F(NotePlayerTest, EachTrackLetsGoOfItsOwnStrikes)
{
    // Multi-timbral MIDI: the same note on two channels, released one channel at a time.
    ASSERT_TRUE(fPlayer.NoteOn(37, 0.9f, On(0, 1)));
    ASSERT_TRUE(fPlayer.NoteOn(37, 0.9f, On(1, 2)));
    EXPECT_EQ(2, VoicesLeft());
    EXPECT_TRUE(fPlayer.NoteOff(37, On(0, 1)));
    EXPECT_EQ(1, fPlayer.Strikes(37));
    EXPECT_EQ(1, VoicesLeft());
    EXPECT_TRUE(fPlayer.NoteOff(37, On(1, 2)));
    EXPECT_EQ(0, VoicesLeft());
}

TEST_F(NotePlayerTest, ANoteStruckElsewhereIsReleasedOnTheTargetsKit)
{
    // A held gate note another road started (as the sequencer does) on track 4.
    Core::TriggerInstrument(fKits[0].instrument_for_note(38), 0.9f, 0, 0.0f, 4, 0, nullptr);
    EXPECT_EQ(1, VoicesLeft());
    EXPECT_FALSE(fPlayer.NoteOff(38, ANotePlayer::Target()));   // nothing to release it on
    EXPECT_EQ(1, VoicesLeft());
    EXPECT_TRUE(fPlayer.NoteOff(38, On(0, 4)));
    EXPECT_EQ(0, VoicesLeft());
}

TEST_F(NotePlayerTest, WhatCannotSoundIsNotKept)
{
    EXPECT_FALSE(fPlayer.NoteOn(36, 0.9f, ANotePlayer::Target()));   // no kit
    EXPECT_TRUE(fPlayer.NoteOn(50, 0.9f, On(0, 3)));                 // the kit has no instrument there
    EXPECT_TRUE(fPlayer.SoundingNotes().empty());
    EXPECT_EQ(0, VoicesLeft());
    // A strike at velocity 0 is a release.
    ASSERT_TRUE(fPlayer.NoteOn(39, 0.9f, On(0, 3)));
    EXPECT_TRUE(fPlayer.NoteOn(39, 0.0f, On(0, 3)));
    EXPECT_TRUE(fPlayer.SoundingNotes().empty());
    EXPECT_EQ(0, VoicesLeft());
}

TEST_F(NotePlayerTest, NotesFromSeveralThreadsAtOnceAllEnd)
{
    // The window's thread, the MIDI thread and the firmware thread play while the audio runs.
    std::atomic<bool> done{false};
    std::thread audio([&] {
        while (!done.load())
            Drive(256);
    });
    std::vector<std::thread> players;
    for (int t = 0; t < 3; ++t)
    {
        players.emplace_back([&, t] {
            const unsigned long note = 36 + static_cast<unsigned long>(t);
            for (int i = 0; i < 300; ++i)
            {
                fPlayer.NoteOn(note, 0.8f, On(i % 2, t));
                if (i % 3 == 0)
                    fPlayer.NoteOn(note, 0.8f, On((i + 1) % 2, t));   // struck again on the other kit
                fPlayer.NoteOff(note, On((i + 1) % 2, t));
            }
        });
    }
    for (std::thread& player : players)
        player.join();
    done = true;
    audio.join();
    EXPECT_TRUE(fPlayer.SoundingNotes().empty());
    EXPECT_EQ(0, VoicesLeft());
    EXPECT_EQ(0u, TheSampler()->QueueRefusals());
}

TEST_F(NotePlayerTest, ANoteAndItsReleaseSoundWhileTheNotePoolIsDry)
{
    // Every note of the engine's pool out, as when a dense passage's tails have not been handed
    // back yet: the pads still sound, and above all a held note is still let go.
    D2Urod::Vozozuzu* engine = D2Urod::Vozozuzu::get_instance();
    for (const bool dryBeforeTheStrike : {false, true})
    {
        SCOPED_TRACE(dryBeforeTheStrike ? "struck while the pool is dry" : "released while the pool is dry");
        if (!dryBeforeTheStrike)
        {
            ASSERT_TRUE(fPlayer.NoteOn(36, 0.9f, On(0, 3)));
        }
        std::vector<boost::shared_ptr<D2Urod::Note>> taken;
        while (D2Urod::Note* note = engine->CreateNote())
            taken.emplace_back(note, D2Urod::ADeleteNote());
        ASSERT_FALSE(taken.empty());
        if (dryBeforeTheStrike)
        {
            ASSERT_TRUE(fPlayer.NoteOn(36, 0.9f, On(0, 3)));
        }
        EXPECT_EQ(1, VoicesLeft());
        EXPECT_TRUE(fPlayer.NoteOff(36, On(0, 3)));
        EXPECT_EQ(0, VoicesLeft());
    }
}

TEST_F(NotePlayerTest, AllNotesOffReleasesEveryStrike)
{
    fPlayer.NoteOn(36, 0.9f, On(0, 1));
    fPlayer.NoteOn(36, 0.9f, On(1, 1));
    fPlayer.NoteOn(37, 0.9f, On(0, -1));
    EXPECT_EQ(3, VoicesLeft());
    fPlayer.AllNotesOff();
    EXPECT_TRUE(fPlayer.SoundingNotes().empty());
    EXPECT_EQ(0, VoicesLeft());
}
