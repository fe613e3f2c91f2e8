// Where the transport's notes land in the engine's output: the real transport, tick clock and
// engine rendered offline, from the start of playback on. A media's tick 0 sounds at the first
// frame the transport plays and every later note keeps its place on the grid, whether the
// engine idled before the start or not, and in every meter.

#include "MidiTestSupport.h"
#include "RealtimeCounter.h"
#include "SamplerTestSupport.h"

#include "engine/core/engine/Vozozuzu.h"
#include "engine/core/facade/Core.h"
#include "engine/core/realtime/ARtAllocator.h"
#include "engine/core/realtime/ARtReleaseQueue.h"
#include "engine/model/Note.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/midi/ATransport.h"
#include "firmware/midi/ATransportMedia.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr unsigned kBlock = 512;

// A media of whole bars at 96 ticks per quarter whose tick 0 of every bar and each later
// beat's tick queue one engine note (a short ramp), the downbeat louder than the beats.
class BeatMedia : public ATransportMedia
{
public:
    BeatMedia(long beatsPerBar, long ticksPerBeat, long bars)
        : fBeatsPerBar(beatsPerBar), fTicksPerBeat(ticksPerBeat), fBars(bars)
    {
        fInstrument = SamplerTest::MakeInstrument("beat");
        SamplerTest::AddLayer(fInstrument, 0, SamplerTest::MakeSample(SamplerTest::Ramp(64, 1.0f / 128.0f)));
    }

    void QueueEvents(long position, long* length, long queueTick, bool offGrid) override
    {
        if (!offGrid && position % fTicksPerBeat != 0)
        {
            *length = 0;
            return;
        }
        *length = std::min(*length, fTicksPerBeat);
        const float velocity = position % (fTicksPerBeat * fBeatsPerBar) == 0 ? 1.0f : 0.5f;
        D2Urod::Note* note = Core::GetEngine()->CreateNote(fInstrument, boost::shared_ptr<D2Urod::InstrumentLayer>(),
                                                           static_cast<unsigned>(queueTick), velocity, 0.5f, 0.5f,
                                                           -1, 0.0f);
        if (note != nullptr)
            Core::QueueNote(boost::shared_ptr<D2Urod::Note>(note, D2Urod::ADeleteNote(),
                                                            D2Urod::ARtAllocator<D2Urod::Note>()));
    }
    void DequeueEvents() override { Core::ClearPlayingNotes(); }
    long LengthInBars(bool) override { return fBars; }
    long LengthInTicks(bool) override { return fBars * fBeatsPerBar * fTicksPerBeat; }
    long CurrentPatternLengthInTicks(bool) override { return LengthInTicks(true); }
    long TicksPerBeat(long) override { return fTicksPerBeat; }
    long CurrentTimeAsTicks() override
    {
        const ABeatClock* clock = ABeatClock::Installed();
        return clock != nullptr ? clock->CurrentTimeAsTicks() : 0;
    }
    void OnSeekToBeginning() override {}
    long PreRollInMeasures() override { return 0; }
    bool GetTerminateExportOnLoop() override { return false; }
    void SetPatternHasLooped(bool looped) override { fHasLooped = looped; }
    long GetQueueingInterval() override { return fTicksPerBeat; }

private:
    long fBeatsPerBar;
    long fTicksPerBeat;
    long fBars;
    boost::shared_ptr<D2Urod::Instrument> fInstrument;
};

struct Onset
{
    long frame;
    float level;
};

class TransportStartTimingTest : public MidiTest::Fixture
{
protected:
    void TearDown() override
    {
        ATransport::SetCurrent(nullptr);
        fTransport.reset();
        Fixture::TearDown();
    }

    // Meter and tempo as a pattern broadcasts them before it plays.
    void UseMeter(long beatsPerBar, long beatNote, float bpm)
    {
        ABeatClock::SetMeasureLength(static_cast<unsigned long>(beatsPerBar));
        ABeatClock::SetBeatNote(beatNote);
        Core::SetMeasureLength(beatsPerBar);
        Core::SetBeatNote(beatNote);
        Core::SetBpm(bpm);
    }

    void Start(ATransportMedia& media, bool variableMeter)
    {
        fTransport = std::make_unique<ATransport>();
        ATransport::SetCurrent(fTransport.get());
        fTransport->SetMedia(&media);
        fTransport->SetPlayRate(1.0f);
        fTransport->Mute(false);
        fTransport->Start(variableMeter);
    }

    // The onsets (a silent frame, then sound) of `blocks` blocks, frames counted from the
    // first block rendered here.
    std::vector<Onset> Render(int blocks)
    {
        std::vector<Onset> onsets;
        bool sounding = false;
        for (int block = 0; block < blocks; ++block)
        {
            Drive(kBlock);
            for (unsigned i = 0; i < kBlock; ++i)
            {
                const bool now = fLeft[i] != 0.0f;
                if (now && !sounding)
                {
                    // The ramp's level a few frames in tells the downbeat from the beats.
                    const unsigned probe = std::min(i + 8, kBlock - 1);
                    onsets.push_back(Onset{static_cast<long>(block) * kBlock + i, fLeft[probe]});
                }
                sounding = now;
            }
        }
        return onsets;
    }

    std::unique_ptr<ATransport> fTransport;
};

struct MeterCase
{
    const char* name;
    long beatsPerBar;
    long beatNote;     // 2 a quarter, 3 an eighth
    float bpm;
    bool variableMeter; // song mode starts so, pattern mode not
    int idleBlocks;     // blocks the engine ran stopped before the start
};

TEST_F(TransportStartTimingTest, TickZeroSoundsAtTheFirstFrameAndEveryBeatOnItsPlace)
{
    const MeterCase cases[] = {
        {"4/4 at 120, right after the song was given", 4, 2, 120.0f, false, 0},
        {"4/4 at 96 after the engine idled", 4, 2, 96.0f, false, 7},
        {"4/4 at 124 started as a song starts", 4, 2, 124.0f, true, 3},
        {"12/8 at 116", 12, 3, 116.0f, true, 2},
        {"6/8 at 100", 6, 3, 100.0f, false, 1},
    };
    for (const MeterCase& meter : cases)
    {
        SCOPED_TRACE(meter.name);
        UseMeter(meter.beatsPerBar, meter.beatNote, meter.bpm);
        Render(meter.idleBlocks);
        const long ticksPerBeat = meter.beatNote == 3 ? 48 : 96;
        BeatMedia media(meter.beatsPerBar, ticksPerBeat, 1);
        Start(media, meter.variableMeter);

        const double framesPerTick = 44100.0 * 60.0 / meter.bpm / 96.0;
        const double bar = framesPerTick * static_cast<double>(ticksPerBeat * meter.beatsPerBar);
        const int blocks = static_cast<int>(std::ceil(2.5 * bar / kBlock));
        const std::vector<Onset> onsets = Render(blocks);

        fTransport->Stop(true);
        media.DequeueEvents();
        Render(1);

        // Two bars and the third's downbeat, each beat where the tempo puts it.
        const size_t beats = static_cast<size_t>(2 * meter.beatsPerBar + 1);
        ASSERT_GE(onsets.size(), beats);
        EXPECT_EQ(0, onsets[0].frame) << "the first note waits for no cycle";
        for (size_t beat = 0; beat < beats; ++beat)
        {
            const long expected = static_cast<long>(std::ceil(static_cast<double>(beat * ticksPerBeat) * framesPerTick));
            EXPECT_NEAR(expected, onsets[beat].frame, 1) << "beat " << beat;
            const bool downbeat = beat % static_cast<size_t>(meter.beatsPerBar) == 0;
            EXPECT_EQ(downbeat, onsets[beat].level > onsets[1].level * 1.5f) << "beat " << beat;
        }
        EXPECT_NEAR(bar, static_cast<double>(onsets[static_cast<size_t>(meter.beatsPerBar)].frame), 1.0)
            << "the second bar begins exactly one bar later";
        fTransport.reset();
        ATransport::SetCurrent(nullptr);
    }
}

TEST_F(TransportStartTimingTest, APlayAfterAStopStartsOnItsFirstFrameAgain)
{
    UseMeter(4, 2, 120.0f);
    BeatMedia media(4, 96, 1);
    Start(media, false);
    Render(30);
    fTransport->Stop(true);
    media.DequeueEvents();
    fTransport->SeekToBeginning();
    Render(10);

    fTransport->Start(false);
    const std::vector<Onset> onsets = Render(200);
    ASSERT_GE(onsets.size(), 5u);
    for (size_t beat = 0; beat < 5; ++beat)
        EXPECT_NEAR(std::ceil(static_cast<double>(beat) * 96 * 229.6875), onsets[beat].frame, 1) << "beat " << beat;
}

TEST_F(TransportStartTimingTest, StartingNeitherAllocatesNorWaitsOnTheAudioThread)
{
    UseMeter(4, 2, 120.0f);
    BeatMedia media(4, 96, 1);
    Render(2);
    Start(media, false);
    TestSupport::RealtimeCounter::Reset();
    // What the audio thread lets go of is released by the engine's worker between cycles.
    for (int chunk = 0; chunk < 10; ++chunk)
    {
        {
            TestSupport::RealtimeCounter::AudioThreadMark mark;
            for (int block = 0; block < 20; ++block)
                Drive(kBlock);
        }
        D2Urod::ARtReleaseQueue::Drain();
    }
    const TestSupport::RealtimeCounts counts = TestSupport::RealtimeCounter::Counts();
    EXPECT_EQ(0u, counts.allocations);
    EXPECT_EQ(0u, counts.frees);
    EXPECT_EQ(0u, counts.lockWaits);
    fTransport->Stop(true);
    D2Urod::ARtReleaseQueue::Drain();
}
}
