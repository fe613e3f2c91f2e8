/*
 * Tests note triggering, control events and instrument editing through the Core facade on a
 * host-driven engine. The fixture gives the engine a song and builds a kit whose instrument list
 * holds one pad on note 36, with a stereo sample of kSampleFrames frames whose right channel is
 * derived from the left. Each test triggers or queues through Core, then calls Render, and reads
 * the effect from the output buffers, the sampler's voice count or the globals' control queue.
 * FactoryFolder points the program folder at a temporary install, so layer creation either finds
 * or misses the factory's empty sample.
 */
#include "EngineFixture.h"
#include "SamplerTestSupport.h"
#include "TempHome.h"
#include "WaveFiles.h"

#include "engine/core/engine/AGlobals.h"
#include "engine/core/engine/AudioEngine.h"
#include "engine/core/facade/Core.h"
#include "engine/core/engine/Vozozuzu.h"
#include "engine/model/InstrumentList.h"
#include "engine/model/Note.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/model/pattern/AControlEvent.h"
#include "firmware/modes/model/pattern/AMixx.h"
#include "firmware/modes/pattern/MixxParametersOf.h"
#include "firmware/modes/model/kit/CoreKit.h"
#include "platform/PlatformPaths.h"

#include <gtest/gtest.h>

#include <vector>

using namespace D2Urod;
using SamplerTest::Gain;

namespace
{
    // Length of the fixture's sample; the expected output is nonzero only for this many frames
    // after a note's offset.
    constexpr int kSampleFrames = 300;

    class CoreNotesTest : public EngineTest::HostDrivenEngine
    {
    protected:
        void SetUp() override
        {
            HostDrivenEngine::SetUp();
            GiveSong();
            // The kit gets a fresh list here; the pad is added to it below.
            fKit.setInstrumentList(new InstrumentList());
            fSampleLeft = SamplerTest::Ramp(kSampleFrames, 1.0f / 3.0f / kSampleFrames);
            // The right channel is the left negated and halved, so a swap of the channels would
            // show in the comparisons.
            fSampleRight = fSampleLeft;
            for (float& v : fSampleRight)
                v = -v * 0.5f;
            // The stereo sample goes on layer 0, and the pad is mapped to note 36 in the kit's
            // list.
            fPad = SamplerTest::MakeInstrument("36");
            SamplerTest::AddLayer(fPad, 0, SamplerTest::MakeSample(fSampleLeft, fSampleRight));
            fKit.getInstrumentList()->add(fPad, 36);
        }

        Sampler* TheSampler() const { return AudioEngine::get_instance()->get_sampler(); }

        // Renders a block through the facade.
        void Render(unsigned frames = 512)
        {
            float* outputs[2] = {fLeft, fRight};
            Core::PluginDrive(nullptr, outputs, frames);
        }

        // Counts the frames among the first 512 where either channel is nonzero; 0 means the block
        // was silent.
        int Sounding() const
        {
            int count = 0;
            for (unsigned i = 0; i < 512; ++i)
                count += fLeft[i] != 0.0f || fRight[i] != 0.0f ? 1 : 0;
            return count;
        }

        ADrumkit fKit;
        boost::shared_ptr<Instrument> fPad;
        std::vector<float> fSampleLeft;
        std::vector<float> fSampleRight;
    };

    // A factory store holding the silent sample new layers start with.
    class FactoryFolder
    {
    public:
        // With withEmptySample, writes 20 zero samples as 2-channel, 16-bit audio (10 frames) into
        // the install's data folder; the program folder is set to the install's bin in either
        // case.
        explicit FactoryFolder(bool withEmptySample)
        {
            if (withEmptySample)
                WaveFiles::Write(fInstall / "share/tandor/data/emptySample.wav", std::vector<float>(20, 0.0f), 2, 44100, 16);
            Platform::SetProgramFolder(fInstall / "bin");
        }
        // Clears the program folder so later tests do not use the removed temporary install.
        ~FactoryFolder() { Platform::SetProgramFolder(""); }
        TestSupport::TempFolder fInstall;
    };
}

TEST_F(CoreNotesTest, PadsSoundThroughTheFacade)
{
    // Full level and hard right: the last case expects a silent left channel and full gain on the
    // right.
    AMixx hardRight;
    hardRight.SetLevel(127);
    hardRight.SetPan(AMixx::kPanHardRight);
    struct Case
    {
        const char* what;
        bool patternMode;
        float velocity;
        int track;
        unsigned long frameOffset;
        const AMixx* strip;
        float leftGain;
        float rightGain;
    };
    // Expected gains come from SamplerTest::Gain; the softer case passes it the 0.5 velocity, and
    // the strip case expects 0 on the left.
    const Case cases[] = {
        {"kit mode", false, 1.0f, -1, 0, nullptr, Gain(), Gain()},
        {"kit mode, softer", false, 0.5f, -1, 0, nullptr, Gain(0.5f, 0.5f, 0.5f), Gain(0.5f, 0.5f, 0.5f)},
        {"pattern mode, plain", true, 1.0f, -1, 0, nullptr, Gain(), Gain()},
        {"pattern mode, strip and offset", true, 1.0f, 3, 100, &hardRight, 0.0f, Gain()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Core::MixxParameters parameters;
        if (c.strip != nullptr)
            parameters = MixxParametersOf(*c.strip);
        // Cases without a strip pass a null pointer, so no mixer values are sent with their notes.
        const Core::MixxParameters* strip = c.strip != nullptr ? &parameters : nullptr;
        // Pattern mode also takes a track and a frame offset within the block; kit mode takes only
        // the note and the velocity.
        const bool accepted = c.patternMode ? Core::PatternModeNoteOn(Core::KitInstruments(&fKit), 36, c.velocity, 0, c.track, c.frameOffset, strip)
                                            : Core::KitModeNoteOn(Core::KitInstruments(&fKit), 36, c.velocity);
        ASSERT_TRUE(accepted);
        Render();
        for (unsigned j = 0; j < 512; ++j)
        {
            // With offset 100, frames 0 to 99 are silent, frames 100 to 399 follow sample frames 0
            // to 299, and frames 400 to 511 are silent again.
            const bool sounding = j >= c.frameOffset && j < c.frameOffset + kSampleFrames;
            const float left = sounding ? fSampleLeft[j - c.frameOffset] * c.leftGain : 0.0f;
            const float right = sounding ? fSampleRight[j - c.frameOffset] * c.rightGain : 0.0f;
            ASSERT_FLOAT_EQ(left, fLeft[j]) << j;
            ASSERT_FLOAT_EQ(right, fRight[j]) << j;
        }
        // The next block must be silent, showing that the voice ended within the first block.
        Render();
        EXPECT_EQ(0, Sounding());
    }
}

TEST_F(CoreNotesTest, TheTrackAndTheStripReachTheNote)
{
    AMixx strip;
    // Only the filter mode is set on this strip; its parameters go with the first note below.
    strip.SetFilterMode(1);
    // A long note, so it is still sounding when looked at.
    fPad->set_trigger_mode(Instrument::kTriggerOneShot);
    // Adds a one-second layer of constant 0.1 at index 0 so the voice outlasts the blocks rendered
    // below.
    SamplerTest::AddLayer(fPad, 0, SamplerTest::MakeSample(SamplerTest::Constant(44100, 0.1f)));
    const Core::MixxParameters parameters = MixxParametersOf(strip);
    // The first note goes on track 3 with the strip and a tick of 4000; the second has no track
    // (-1) and no strip.
    ASSERT_TRUE(Core::PatternModeNoteOn(Core::KitInstruments(&fKit), 36, 1.0f, 4000, 3, 0, &parameters));
    ASSERT_TRUE(Core::PatternModeNoteOn(Core::KitInstruments(&fKit), 36, 1.0f, 0, -1, 0, nullptr));
    Render();
    ASSERT_EQ(2, TheSampler()->NumPlayingNotes());
    // The track names the voices a track stop ends; the tick changed nothing.
    Core::ClearPlayingNotesOnTrack(2);
    Render();
    EXPECT_EQ(2, TheSampler()->NumPlayingNotes());
    // The track 3 stop ends only the first note; the untracked one lasts until ClearPlayingNotes.
    Core::ClearPlayingNotesOnTrack(3);
    Render();
    EXPECT_EQ(1, TheSampler()->NumPlayingNotes());
    Core::ClearPlayingNotes();
    Render();
    EXPECT_EQ(0, TheSampler()->NumPlayingNotes());

    // The strip's values on a note, as the trigger puts them.
    boost::shared_ptr<Note> note(new Note(fPad, boost::shared_ptr<InstrumentLayer>(), 0, 1.0f, 0.5f, 0.5f, -1, 0.0f));
    strip.ApplyToNote(note);
    // Velocity, both pans and the first track effect send are all set from the strip: 100/127 for
    // the velocity and the send, and 0.25 for each pan.
    EXPECT_FLOAT_EQ(100.0f / 127.0f, note->get_velocity());
    EXPECT_FLOAT_EQ(0.25f, note->get_pan_r());
    EXPECT_FLOAT_EQ(0.25f, note->get_pan_l());
    EXPECT_FLOAT_EQ(100.0f / 127.0f, note->TrackEffectSend(0));
}

TEST_F(CoreNotesTest, KitsWithoutTheNoteOrWithoutAList)
{
    // A null instrument triggers nothing, and the note factory's in-use count stays the same.
    const short inUse = Engine()->NoteFactory()->InUse();
    Core::TriggerInstrument(boost::shared_ptr<Instrument>(), 1.0f, 0, 0.0f, -1, 0, nullptr);
    EXPECT_EQ(inUse, Engine()->NoteFactory()->InUse());

    // Note 40 has no instrument, yet both calls report acceptance and nothing sounds.
    EXPECT_TRUE(Core::KitModeNoteOn(Core::KitInstruments(&fKit), 40, 1.0f));
    EXPECT_TRUE(Core::PatternModeNoteOn(Core::KitInstruments(&fKit), 40, 1.0f, 0, 2, 0, nullptr));
    Render();
    EXPECT_EQ(0, Sounding());

    // A note without an instrument reads trigger mode 0.
    EXPECT_EQ(0, Core::TriggerModeForNote(Core::KitInstruments(&fKit), 40));
    EXPECT_EQ(nullptr, fKit.getInstrumentList()->instrument_for_note(40));
    fPad->set_trigger_mode(Instrument::kTriggerGate);
    EXPECT_EQ(Instrument::kTriggerGate, Core::TriggerModeForNote(Core::KitInstruments(&fKit), 36));

    ADrumkit empty;
    // A kit whose list was never set and a null kit are both refused; the trigger mode reads 0 for
    // the null kit.
    EXPECT_FALSE(Core::KitModeNoteOn(Core::KitInstruments(&empty), 36, 1.0f));
    EXPECT_FALSE(Core::PatternModeNoteOn(Core::KitInstruments(&empty), 36, 1.0f, 0, 0, 0, nullptr));
    EXPECT_FALSE(Core::KitModeNoteOn(Core::KitInstruments(nullptr), 36, 1.0f));
    EXPECT_EQ(0, Core::TriggerModeForNote(Core::KitInstruments(nullptr), 36));
    // Deleting from a kit without a list fails; deleting note 36 from the fixture's kit succeeds
    // and removes the note's instrument.
    EXPECT_FALSE(Core::DeleteKitInstrumentForNote(Core::KitInstruments(&empty), 36));

    EXPECT_TRUE(Core::DeleteKitInstrumentForNote(Core::KitInstruments(&fKit), 36));
    EXPECT_EQ(nullptr, fKit.getInstrumentList()->instrument_for_note(36));
}

TEST_F(CoreNotesTest, AZeroVelocityReleasesOnlyGateModes)
{
    SamplerTest::AddLayer(fPad, 0, SamplerTest::MakeSample(SamplerTest::Constant(44100, 0.1f)));
    struct Case
    {
        int mode;
        int voicesAfterRelease;
    };
    // Retrigger and one-shot ignore a zero-velocity trigger and keep the voice; gate and
    // one-shot-gate release it within the next block.
    const Case cases[] = {
        {Instrument::kTriggerRetrigger, 1},
        {Instrument::kTriggerOneShot, 1},
        {Instrument::kTriggerGate, 0},
        {Instrument::kTriggerOneShotGate, 0},
    };
    for (const Case& c : cases)
    {
        fPad->set_trigger_mode(c.mode);
        // Track 5 and no strip; velocity 1 starts the voice.
        Core::TriggerInstrument(fPad, 1.0f, 0, 0.0f, 5, 0, nullptr);
        Render();
        ASSERT_EQ(1, TheSampler()->NumPlayingNotes()) << c.mode;
        Core::TriggerInstrument(fPad, 0.0f, 0, 0.0f, 5, 0, nullptr);
        Render();
        EXPECT_EQ(c.voicesAfterRelease, TheSampler()->NumPlayingNotes()) << c.mode;
        // Clears between cases so each case starts with no voices.
        Core::ClearPlayingNotes();
        Render();
    }
}

TEST_F(CoreNotesTest, ClearingPlayingNotesLeavesQueuedNotes)
{
    // The engine plays, so the queued note is scheduled against a running tick.
    Play();
    SamplerTest::AddLayer(fPad, 0, SamplerTest::MakeSample(SamplerTest::Constant(44100, 0.1f)));
    Core::TriggerInstrument(fPad, 1.0f, 0, 0.0f, -1, 0, nullptr);
    // The note is queued 20 ticks after the current tick, so it is not yet due when the playing
    // notes are cleared.
    const unsigned tick = static_cast<unsigned>(Engine()->getTick(true)) + 20;
    boost::shared_ptr<Note> queued(
        Engine()->CreateNote(fPad, boost::shared_ptr<InstrumentLayer>(), tick, 1.0f, 0.5f, 0.5f, -1, 0.0f), ADeleteNote());
    // QueueNote is called between Lock and Unlock.
    Core::Lock("test queueing");
    Core::QueueNote(queued);
    Core::Unlock();
    Render();
    ASSERT_EQ(1, TheSampler()->NumPlayingNotes());
    Core::ClearPlayingNotes();
    Render();
    EXPECT_EQ(0, TheSampler()->NumPlayingNotes());
    // Renders up to 20 more blocks and stops as soon as a voice appears, so the queued note must
    // have survived the clear.
    for (int i = 0; i < 20 && TheSampler()->NumPlayingNotes() == 0; ++i)
        Render();
    EXPECT_EQ(1, TheSampler()->NumPlayingNotes());
}

TEST_F(CoreNotesTest, ControlValuesAndTheirQueue)
{
    Play();
    // Queues one control event for track at position, under the lock; the 1 and 2.0f arguments are
    // the same for every event.
    auto queue = [this](int track, unsigned position) {
        boost::shared_ptr<D2Urod::AControlEvent> event(Engine()->CreateControlEvent(track, 1, 2.0f, position));
        Core::Lock("test queueing");
        Core::QueueControlEvent(event);
        Core::Unlock();
    };
    // These positions are far ahead, so the events stay queued for the rest of the test.
    queue(1, 100000);
    queue(2, 100001);
    queue(3, 100002);
    queue(2, 100003);
    ::AControlEvent bend(::AControlEvent::kControllerPitchBend, 2.0f, 0);
    Core::PatternModeControlEvent(boost::shared_ptr<D2Urod::AControlEvent>(bend.CreateVozozuzuControlEvent(2)));
    Core::PatternModeControlEvent(boost::shared_ptr<D2Urod::AControlEvent>(bend.CreateVozozuzuControlEvent(3)));
    Render();
    EXPECT_FLOAT_EQ(2.0f, TheSampler()->TrackPitchOffset(2));

    // Clearing track 2 removes both of its queued events, keeps tracks 1 and 3 in order, and
    // zeroes track 2's offset while track 3 keeps its bend.
    Core::ClearControlEventsOnTrack(2);
    std::vector<int> tracks;
    for (const auto& event : Globals()->m_controlEventQueue)
        tracks.push_back(event->TrackNumber());
    EXPECT_EQ((std::vector<int>{1, 3}), tracks);
    EXPECT_FLOAT_EQ(0.0f, TheSampler()->TrackPitchOffset(2));
    EXPECT_FLOAT_EQ(2.0f, TheSampler()->TrackPitchOffset(3));

    // Resetting empties the whole queue, zeroes the remaining offsets and leaves the lock free.
    Core::ResetControlValues();
    EXPECT_TRUE(Globals()->m_controlEventQueue.empty());
    EXPECT_FLOAT_EQ(0.0f, TheSampler()->TrackPitchOffset(3));
    EXPECT_EQ("", AudioEngine::get_instance()->LockerName());
}

TEST_F(CoreNotesTest, PitchBendSpansTheRangeAroundTheCentre)
{
    const float range = TheSampler()->PitchBendRange();
    // 0.5 is the centre and gives no bend; 1 and 0 reach plus and minus the sampler's range.
    Core::SetGlobalPitchBend(0.5f);
    EXPECT_FLOAT_EQ(0.0f, TheSampler()->GlobalPitchBend());
    Core::SetGlobalPitchBend(1.0f);
    EXPECT_FLOAT_EQ(range, TheSampler()->GlobalPitchBend());
    Core::SetGlobalPitchBend(0.0f);
    EXPECT_FLOAT_EQ(-range, TheSampler()->GlobalPitchBend());
}

TEST_F(CoreNotesTest, LayersGetTheEmptySampleAndLoadedFiles)
{
    {
        // Without the empty sample nothing changes, and the reason is shown.
        FactoryFolder noSample(false);
        // Drains earlier events so only those posted by the failed add are counted.
        EngineTest::TakeEvents();
        EXPECT_FALSE(Core::AddLayerToInstrument(fPad, 1));
        EXPECT_FALSE(fPad->get_layer(1));
        const std::vector<EngineTest::PostedEvent> events = EngineTest::TakeEvents();
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(kEventError, events[0].type);
    }

    FactoryFolder factory(true);
    // Index 16 is refused, as is a null instrument, while indices 0 and 15 are accepted.
    EXPECT_FALSE(Core::AddLayerToInstrument(fPad, 16));
    EXPECT_FALSE(Core::AddLayerToInstrument(boost::shared_ptr<Instrument>(), 0));
    const boost::shared_ptr<Sample> before = Core::GetInstrumentLayerSample(fPad, 0);
    ASSERT_TRUE(before);
    // The new layer 15 gets the empty sample: 10 frames from the 20 stereo samples that
    // FactoryFolder wrote.
    ASSERT_TRUE(Core::AddLayerToInstrument(fPad, 15));
    const boost::shared_ptr<Sample> empty = Core::GetInstrumentLayerSample(fPad, 15);
    ASSERT_TRUE(empty);
    EXPECT_EQ(10u, empty->get_total_frames());
    // Adding at an occupied index gives that layer a different sample.
    ASSERT_TRUE(Core::AddLayerToInstrument(fPad, 0));
    EXPECT_NE(before, Core::GetInstrumentLayerSample(fPad, 0));
    // An unused index and an out-of-range one both give a null sample.
    EXPECT_FALSE(Core::GetInstrumentLayerSample(fPad, 7));
    EXPECT_FALSE(Core::GetInstrumentLayerSample(fPad, 16));

    // A file of a store replaces the layer's sample; one that does not load changes nothing.
    TestSupport::TempFolder store;
    WaveFiles::Write(store / "samples/tone.wav", std::vector<float>(200, 0.25f), 1, 44100, 16);
    // The store is mounted at the temporary folder, and its files are named by paths relative to
    // the mount.
    AFilesystem::MountInfo mount;
    mount.fMountPath = store.Path();
    const AFilesystem filesystem("store", "Store", mount, "");
    const boost::shared_ptr<InstrumentLayer> layer = fPad->get_layer(15);
    ASSERT_TRUE(Core::SetLayerSample(layer, AHardwareFile("samples/tone.wav", filesystem)));
    EXPECT_EQ(200u, layer->get_sample()->get_total_frames());
    // A missing file fails and leaves the 200-frame sample in place.
    EXPECT_FALSE(Core::SetLayerSample(layer, AHardwareFile("samples/missing.wav", filesystem)));
    EXPECT_EQ(200u, layer->get_sample()->get_total_frames());
    EXPECT_FALSE(Core::SetLayerSample(boost::shared_ptr<InstrumentLayer>(), AHardwareFile("samples/tone.wav", filesystem)));
}

TEST_F(CoreNotesTest, RemovingAKitDeletesItsFile)
{
    TestSupport::TempFolder store;
    // The kit's name refers to a file in a mounted store; removing the kit deletes that file, and
    // a null kit is refused.
    TestSupport::WriteTextFile(store / "drumkits/old.tndk", "<drumkit_info/>");
    AFilesystem::MountInfo mount;
    mount.fMountPath = store.Path();
    fKit.setName(AHardwareFile("drumkits/old.tndk", AFilesystem("store", "Store", mount, "")));
    EXPECT_TRUE(Core::RemoveKit(&fKit));
    EXPECT_FALSE(WaveFiles::Exists(store / "drumkits/old.tndk"));
    EXPECT_FALSE(Core::RemoveKit(nullptr));
}
