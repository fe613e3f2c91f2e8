/*
 * Renders notes through the sampler and compares every output frame against the source sample
 * scaled by the fixture's gain. The cases cover unit-rate copying, start frames within a buffer,
 * pitch and sample-rate resampling with linear interpolation, note lengths, mutes, velocity layers
 * and the pan table. They also cover envelope stepping per layer, gate loops, and the track
 * filter's rate. RenderNotes drives the transport itself so that the same notes can be compared
 * across buffer sizes, and Onsets finds where sound begins. A final case calls SampleLoop and
 * ResampleLoop directly with hand-built destinations.
 */
#include "SamplerTestSupport.h"

#include "engine/sampler/AMultiModeFilter.h"
#include "engine/sampler/SampleLoop.h"
#include "engine/model/Song.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace SamplerTest;

namespace
{
    class NoteRenderingTest : public SamplerFixture
    {
    };

    // Runs the same fixture at a 48000 Hz output rate instead of the fixture's default.
    class NoteRenderingAt48kTest : public SamplerFixture
    {
    protected:
        NoteRenderingAt48kTest() : SamplerFixture(48000) {}
    };
}

TEST_F(NoteRenderingTest, UnitRatePlaybackReproducesTheSourceExactly)
{
    const std::vector<float> left = Ramp(300, 1.0f / 3.0f / 300.0f);
    // The right channel is minus half the left, so a swapped or mono-folded output would fail the
    // per-frame checks.
    std::vector<float> right = left;
    for (float& v : right)
        v = -v * 0.5f;
    auto instrument = MakeInstrument("1");
    AddLayer(instrument, 0, MakeSample(left, right));
    ASSERT_TRUE(fSampler.note_on(MakeNote(instrument)));
    Render(512);
    const float g = Gain();
    EXPECT_NEAR(g, 0.4961f, 1e-4f);
    // Exact equality holds because at unit rate each output frame is one source frame times the
    // gain, with no interpolation.
    for (int j = 0; j < 300; ++j)
    {
        ASSERT_EQ(fLeft[j], left[j] * g) << j;
        ASSERT_EQ(fRight[j], right[j] * g) << j;
    }
    EXPECT_EQ(Sounding(), 300);
    // A held retrigger voice ends with its sample.
    EXPECT_EQ(fSampler.NumPlayingNotes(), 0);
}

TEST_F(NoteRenderingTest, TheNoteStartsAtItsFrameInTheBuffer)
{
    // The transport sits at frame 1000 and the note starts at 1100, so it begins 100 frames into
    // this buffer. Its 50-frame sample then fills frames 100 to 149.
    fOutput.m_transport.m_nFrames = 1000;
    auto instrument = MakeInstrument("1");
    AddLayer(instrument, 0, MakeSample(Constant(50, 0.5f)));
    fSampler.note_on(MakeNote(instrument, 1.0f, 0.0f, -1, -1, 1100));
    Render(256);
    EXPECT_EQ(fLeft[99], 0.0f);
    EXPECT_NE(fLeft[100], 0.0f);
    EXPECT_NE(fLeft[149], 0.0f);
    EXPECT_EQ(fLeft[150], 0.0f);

    // A whole buffer or more ahead: from the start of this buffer.
    fSampler.note_on(MakeNote(instrument, 1.0f, 0.0f, -1, -1, 1256 + 256));
    Render(256);
    EXPECT_NE(fLeft[0], 0.0f);
    EXPECT_EQ(Sounding(), 50);

    // A live note's extra offset delays it within its first buffer.
    auto live = MakeNote(instrument);
    live->m_nFrameOffset = 30;
    fSampler.note_on(live);
    Render(256);
    EXPECT_EQ(fLeft[29], 0.0f);
    EXPECT_NE(fLeft[30], 0.0f);
    // The sampler consumes the live offset and sets it back to 0 once applied.
    EXPECT_EQ(live->m_nFrameOffset, 0u);
}

TEST_F(NoteRenderingTest, OctaveUpHalvesTheLength)
{
    const std::vector<float> source = Ramp(1000);
    auto instrument = MakeInstrument("1");
    AddLayer(instrument, 0, MakeSample(source));
    fSampler.note_on(MakeNote(instrument, 1.0f, 12.0f));
    Render(1024);
    EXPECT_EQ(Sounding(), 500);
    const float g = Gain();
    // Twelve semitones as 1.0594630943593^12 comes out just above 2. So 1000 source frames give
    // 500 output frames, and frame 499 reads at a position just over 998.
    const double step = std::pow(1.0594630943593, 12.0);
    EXPECT_GT(step, 2.0);
    for (int j = 0; j < 500; ++j)
    {
        // This is the reference linear interpolation: the integer part picks the frame, the
        // fraction weights it against the next frame, or against silence past the end.
        const double position = j * step;
        const int i = static_cast<int>(position);
        const float f = static_cast<float>(position - i);
        const float b = i + 1 < 1000 ? source[i + 1] : 0.0f;
        ASSERT_NEAR(fLeft[j], ((1.0f - f) * source[i] + f * b) * g, 1e-6f) << j;
    }
}

TEST_F(NoteRenderingTest, AHalfRateSampleIsInterpolatedToTwiceItsLength)
{
    const std::vector<float> source = Ramp(100);
    auto instrument = MakeInstrument("1");
    // A 22050 Hz sample played at 44100 Hz advances 0.5 source frames per output frame, so 100
    // frames stretch to 200.
    AddLayer(instrument, 0, MakeSample(source, {}, 22050));
    fSampler.note_on(MakeNote(instrument));
    Render(256);
    EXPECT_EQ(Sounding(), 200);
    const float g = Gain();
    // Output frame 10 falls exactly on source frame 5. Frame 11 falls at 5.5, half-way to frame 6.
    EXPECT_FLOAT_EQ(fLeft[10], source[5] * g);
    EXPECT_FLOAT_EQ(fLeft[11], (source[5] + source[6]) * 0.5f * g);
    EXPECT_FLOAT_EQ(fLeft[199], source[99] * 0.5f * g);   // past the end the partner is silence
}

TEST_F(NoteRenderingTest, ResamplingStopsOnTheLastSourceFrame)
{
    // 66150 Hz played at 44100 Hz: a step of exactly 1.5.
    const std::vector<float> source = Ramp(10, 0.1f);
    auto instrument = MakeInstrument("1");
    AddLayer(instrument, 0, MakeSample(source, {}, 66150));
    fSampler.note_on(MakeNote(instrument));
    Render(64);
    // The read positions are 0, 1.5, 3, 4.5, 6, 7.5 and 9. The next one, 10.5, lies past the last
    // frame, so 7 frames sound and the last one is source frame 9 alone.
    EXPECT_EQ(Sounding(), 7);
    EXPECT_FLOAT_EQ(fLeft[6], source[9] * Gain());
    EXPECT_EQ(fSampler.NumPlayingNotes(), 0);
}

TEST_F(NoteRenderingTest, ANoteWithALengthPlaysItsSampleOnceAndEndsWithTheLength)
{
    // One tick is 100 frames, so a length of 6 ticks is 600 frames, longer than the 200-frame
    // sample.
    fOutput.m_transport.m_nTickSize = 100.0f;
    auto instrument = MakeInstrument("1");
    AddLayer(instrument, 0, MakeSample(Constant(200, 0.5f)));
    auto note = MakeNote(instrument, 1.0f, 0.0f, 6);
    fSampler.note_on(note);
    Render(256);
    EXPECT_EQ(Sounding(), 200);
    EXPECT_NE(fLeft[199], 0.0f);
    // These buffers cover frames 256 to 767, which include the point where the length runs out at
    // frame 600. The sample, already ended, is never restarted.
    for (int buffer = 1; buffer < 3; ++buffer)
    {
        Render(256);
        EXPECT_EQ(Sounding(), 0) << buffer;
    }
    EXPECT_EQ(fSampler.NumPlayingNotes(), 0);
    Render(256);
    EXPECT_EQ(Sounding(), 0);
}

namespace
{
    // Renders notes of one length, each started in the buffer holding its start frame, in
    // buffers of the given size.
    std::vector<float> RenderNotes(Sampler& sampler, StubOutput& output, const boost::shared_ptr<Instrument>& instrument,
                                   int length, const std::vector<uint32_t>& starts, unsigned buffer, size_t total)
    {
        std::vector<float> rendered;
        // The transport is reset to 0 so that each call renders the same timeline from the start.
        output.m_transport.m_nFrames = 0;
        while (rendered.size() < total)
        {
            const uint32_t from = output.m_transport.m_nFrames;
            for (const uint32_t start : starts)
            {
                // The half-open window hands each start to exactly one buffer, which is the buffer
                // containing that frame.
                if (start >= from && start < from + buffer)
                    sampler.note_on(MakeNote(instrument, 1.0f, 0.0f, length, -1, start));
            }
            sampler.process(buffer, currentTimeMs(), 1.0e9f, nullptr);
            rendered.insert(rendered.end(), sampler.get_main_out_L(), sampler.get_main_out_L() + buffer);
            output.m_transport.m_nFrames += buffer;
        }
        // 6000 frames is a whole multiple of neither 64 nor 256, so the last buffer overshoots and
        // is trimmed.
        rendered.resize(total);
        return rendered;
    }

    std::vector<size_t> Onsets(const std::vector<float>& values)
    {
        std::vector<size_t> onsets;
        for (size_t i = 0; i < values.size(); ++i)
        {
            // An onset is a nonzero frame that opens the array or follows a zero frame.
            if (values[i] != 0.0f && (i == 0 || values[i - 1] == 0.0f))
                onsets.push_back(i);
        }
        return onsets;
    }
}

// A length only ever cuts a sound short: a sample that has ended stays ended however long the
// note, and the cut falls on the length's own frame whatever the buffer size.
TEST_F(NoteRenderingTest, ALengthCutsTheSampleShortAndNeverPlaysItAgain)
{
    constexpr int kSampleFrames = 300;
    // One tick is 10 frames here, so a length of 12 ticks ends at 120 frames. Lengths of 30 ticks
    // and longer reach or pass the 300-frame sample and are bounded by it.
    fOutput.m_transport.m_nTickSize = 10.0f;
    auto instrument = MakeInstrument("1");
    AddLayer(instrument, 0, MakeSample(Constant(kSampleFrames, 0.5f)));
    // The gaps of 1037 and 1368 frames exceed the 300-frame sample, so the notes never overlap and
    // each makes its own onset.
    const std::vector<uint32_t> starts = {0, 1037, 2405};
    struct Case
    {
        const char* name;
        int length;   // ticks of 10 frames
        int sounding; // frames each note sounds
    };
    const Case kCases[] = {{"shorter", 12, 120}, {"equal", 30, 300}, {"longer", 95, 300}, {"much longer", 300, 300},
                           {"held", -1, 300}};
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<float>> renders;
        // Neither buffer size divides 1037 or 2405, so those notes start mid-buffer in both
        // renders.
        for (const unsigned buffer : {64u, 256u})
        {
            SCOPED_TRACE(buffer);
            renders.push_back(RenderNotes(fSampler, fOutput, instrument, c.length, starts, buffer, 6000));
            EXPECT_EQ(Onsets(renders.back()), std::vector<size_t>(starts.begin(), starts.end()));
            const long sounding =
                std::count_if(renders.back().begin(), renders.back().end(), [](float v) { return v != 0.0f; });
            EXPECT_EQ(sounding, static_cast<long>(starts.size()) * c.sounding);
            EXPECT_EQ(fSampler.NumPlayingNotes(), 0);
        }
        // Identical output at 64 and 256 frames shows that starts and cuts land on the same frames
        // regardless of the buffer size.
        EXPECT_EQ(renders[0], renders[1]);
    }
}

TEST_F(NoteRenderingTest, AMutedInstrumentAdvancesSilently)
{
    auto instrument = MakeInstrument("1");
    AddLayer(instrument, 0, MakeSample(Constant(400, 0.5f)));
    // A muted voice still moves through its 400 frames: it remains after 256 rendered frames and
    // is gone after 512.
    instrument->set_muted(true);
    fSampler.note_on(MakeNote(instrument));
    Render(256);
    EXPECT_EQ(Sounding(), 0);
    EXPECT_EQ(fSampler.NumPlayingNotes(), 1);
    Render(256);
    EXPECT_EQ(fSampler.NumPlayingNotes(), 0);

    // A muted song silences output even with the instrument unmuted. Passing the song to process
    // is what applies it.
    Song song("", "", 120.0f, 1.0f);
    song.m_bIsMuted = true;
    instrument->set_muted(false);
    fSampler.note_on(MakeNote(instrument));
    fSampler.process(256, currentTimeMs(), 1.0e9f, &song);
    EXPECT_EQ(fSampler.get_main_out_L()[0], 0.0f);
}

TEST_F(NoteRenderingTest, VelocityChoosesTheLayers)
{
    auto instrument = MakeInstrument("1");
    AddLayer(instrument, 0, MakeSample(Constant(100, 1.0f)));
    auto middle = AddLayer(instrument, 1, MakeSample(Constant(100, 10.0f)));
    auto high = AddLayer(instrument, 2, MakeSample(Constant(100, 100.0f)));
    // The layer ranges are 0 to 0.5, 0.5 to 0.8 and 0.6 upward.
    instrument->get_layer(0)->set_end_velocity(0.5f);
    middle->set_start_velocity(0.5f);
    middle->set_end_velocity(0.8f);
    high->set_start_velocity(0.6f);

    struct Case
    {
        float velocity;
        float sum;
    };
    // Tracing the cases: 0.7 and 0.8 hit the middle and high layers (10 + 100); 0.5 hits the low
    // and middle layers (1 + 10), so both bounds are inclusive; 0.3 hits only the low layer; 0.9
    // hits only the high layer.
    for (const Case& c : {Case{0.7f, 110.0f}, Case{0.8f, 110.0f}, Case{0.5f, 11.0f}, Case{0.3f, 1.0f}, Case{0.9f, 100.0f}})
    {
        fSampler.note_on(MakeNote(instrument, c.velocity));
        Render(256);
        EXPECT_NEAR(fLeft[0], c.sum * Gain(0.5f, 0.5f, c.velocity), 1e-4f) << c.velocity;
        // Cutting everything between cases leaves each render with only the layers of its own
        // note.
        fSampler.stop_playing_all_notes();
    }
}

TEST_F(NoteRenderingTest, PanLawUsesTheSquareRootTable)
{
    auto instrument = MakeInstrument("1");
    auto layer = AddLayer(instrument, 0, MakeSample(Constant(100, 1.0f)));
    layer->set_pan_l(1.0f);
    layer->set_pan_r(0.25f);
    auto note = MakeNote(instrument);
    note->set_pan_l(0.5f);
    note->set_pan_r(0.1f);
    fSampler.note_on(note);
    Render(128);
    // Each side's gain is the product of the table roots of the note pan and the layer pan.
    EXPECT_FLOAT_EQ(fLeft[0], Sampler::Sqrt(0.5f) * Sampler::Sqrt(1.0f));
    EXPECT_FLOAT_EQ(fRight[0], Sampler::Sqrt(0.1f) * Sampler::Sqrt(0.25f));
    // The table has 127 steps, and 0.1 · 127 = 12.7 lands on step 12, so the table root differs
    // from std::sqrt(0.1).
    EXPECT_FLOAT_EQ(Sampler::Sqrt(0.1f), std::sqrt(12.0f / 127.0f));
    // A mono sample feeds both sides, each with its own gain.
    EXPECT_NE(fLeft[0], fRight[0]);
}

TEST_F(NoteRenderingTest, TwoLayersRunTheEnvelopeTwiceAsFast)
{
    auto instrument = MakeInstrument("1", 1000.0f);
    AddLayer(instrument, 0, MakeSample(Constant(4096, 1.0f)));
    AddLayer(instrument, 1, MakeSample(Constant(4096, 1.0f)));
    auto note = MakeNote(instrument);
    note->m_envelope.get_value(1.0f);   // at full level
    note->m_envelope.release(0.0f);     // 1000 steps of release
    fSampler.note_on(note);
    Render(256);   // steps 0-511
    Render(256);   // steps 512-1023: idle after step 1000
    EXPECT_EQ(note->m_envelope.state(), ADSR::kIdle);
    // Frame 200 of the second buffer is envelope step 512 + 400 = 912, still short of the 1000
    // release steps.
    EXPECT_GT(fLeft[200], 0.0f);
    Render(256);
    EXPECT_EQ(Sounding(), 0);
    EXPECT_EQ(fSampler.NumPlayingNotes(), 0);
}

TEST_F(NoteRenderingTest, ALoopedGateLayerLoopsWithoutGaps)
{
    // Frames 0-99 rise; the loop runs over frames 40-79 (zero crossings there).
    std::vector<float> source(100);
    for (int i = 0; i < 100; ++i)
        source[i] = static_cast<float>(std::sin(6.283185307179586 * i / 40.0)) + 0.001f * i;
    source[40] = 0.0f;
    source[80] = 0.0f;
    auto sample = MakeSample(source, {}, 44100, true, 40, 80);
    ASSERT_TRUE(sample->Looped());
    // The expected positions use the loop frames the sample reports, which need not be the 40 and
    // 80 passed in.
    const unsigned loopStart = sample->LoopStartFrame();
    const unsigned loopEnd = sample->LoopEndFrame();
    ASSERT_LT(loopStart, loopEnd);
    auto instrument = MakeInstrument("1");
    instrument->set_trigger_mode(Instrument::kTriggerGate);
    AddLayer(instrument, 0, sample);
    fSampler.note_on(MakeNote(instrument));

    std::vector<float> played;
    for (int buffer = 0; buffer < 4; ++buffer)
    {
        Render(64);
        played.insert(played.end(), fLeft.begin(), fLeft.end());
    }
    const float g = Gain();
    for (size_t j = 0; j < played.size(); ++j)
    {
        size_t i = j;
        // Frames past the loop end fold back into the loop. With a loop of 40 to 80, output frame
        // 100 maps to 40 + 20 mod 40 = 60.
        if (i >= loopEnd)
            i = loopStart + (i - loopEnd) % (loopEnd - loopStart);
        ASSERT_EQ(played[j], source[i] * g) << j;
    }
    // The gate voice is still playing after 256 frames, well past its 100-frame source.
    EXPECT_EQ(fSampler.NumPlayingNotes(), 1);
}

TEST_F(NoteRenderingTest, InterpolationAtTheLoopEndReadsTheLoopStart)
{
    std::vector<float> source = Ramp(100, 0.01f);
    // Zeros at frames 30 and 60, each followed by −0.1, put a rising zero crossing at both loop
    // points.
    source[30] = 0.0f;
    source[31] = -0.1f;
    source[60] = 0.0f;
    source[61] = -0.1f;
    auto sample = MakeSample(source, {}, 22050, true, 30, 60);
    const unsigned loopStart = sample->LoopStartFrame();
    const unsigned loopEnd = sample->LoopEndFrame();
    auto instrument = MakeInstrument("1");
    instrument->set_trigger_mode(Instrument::kTriggerGate);
    AddLayer(instrument, 0, sample);
    fSampler.note_on(MakeNote(instrument));
    Render(256);
    // Output frame 2n reads source frame n; the odd frame after loopEnd − 1 lies half-way
    // between the loop's last frame and its first.
    const float g = Gain();
    // If the loop ends at frame 60, j is 119, which reads at source position 59.5, between frames
    // 59 and 30.
    const int j = 2 * static_cast<int>(loopEnd - 1) + 1;
    EXPECT_FLOAT_EQ(fLeft[j], (source[loopEnd - 1] + source[loopStart]) * 0.5f * g);
    EXPECT_FLOAT_EQ(fLeft[j + 1], source[loopStart] * g);
}

TEST_F(NoteRenderingTest, WithoutGateALoopedSamplePlaysThroughItsLoopEnd)
{
    const std::vector<float> source = Ramp(100, 0.01f);
    auto sample = MakeSample(source, {}, 22050, true, 30, 60);
    const unsigned loopEnd = sample->LoopEndFrame();
    auto instrument = MakeInstrument("1");
    AddLayer(instrument, 0, sample);
    fSampler.note_on(MakeNote(instrument));
    Render(256);
    const float g = Gain();
    EXPECT_EQ(Sounding(), 200);
    const int j = 2 * static_cast<int>(loopEnd - 1) + 1;
    // Without a gate, the interpolation partner after loopEnd − 1 is frame loopEnd itself, and all
    // 100 frames play out as 200.
    EXPECT_FLOAT_EQ(fLeft[j], (source[loopEnd - 1] + source[loopEnd]) * 0.5f * g);
}

TEST_F(NoteRenderingAt48kTest, TheTrackFilterRunsAtTheOutputRate)
{
    auto instrument = MakeInstrument("1");
    auto layer = AddLayer(instrument, 0, MakeSample(Constant(100, 0.5f), {}, 48000));
    auto note = MakeNote(instrument, 1.0f, 0.0f, -1, 3);
    note->SetTrackFilterMode(AMultiModeFilter::kLowPass);
    note->SetInitialTrackFilterParams(0.5f, 0.1f);
    fSampler.note_on(note);
    Render(64);
    // Both sides of the track filter report the 48000 Hz output rate rather than a rate of their
    // own.
    EXPECT_FLOAT_EQ(note->get_track_filter(layer)->Left().GetSampleRate(), 48000.0f);
    EXPECT_FLOAT_EQ(note->get_track_filter(layer)->Right().GetSampleRate(), 48000.0f);
}

TEST(SampleLoopTest, BlocksReachEveryDestinationWithItsGains)
{
    const std::vector<float> left = Ramp(600, 0.001f);
    std::vector<float> main(600, 0.0f), mainR(600, 0.0f), send(600, 0.0f), sendR(600, 0.0f);
    // The entries with null buffers are skipped, so only the main pair and the third pair receive
    // frames.
    const ADestinationPair destinations[kDestinationCount] = {
        {main.data(), mainR.data(), 0.5f, 0.25f},
        {nullptr, nullptr, 1.0f, 1.0f},
        {send.data(), sendR.data(), 2.0f, 3.0f},
        {nullptr, nullptr, 1.0f, 1.0f},
    };
    const ARenderStages stages{false, nullptr, false, nullptr, false, nullptr};
    // This copies 590 frames starting at source frame 10 into output frame 5, so output frame 5
    // holds source 10 and output 594 holds source 599. The mono source feeds both sides, each with
    // its own gain.
    SampleLoop(ASourcePair{left.data(), nullptr}, destinations, 590, 10, 5, stages);
    EXPECT_EQ(main[4], 0.0f);
    EXPECT_FLOAT_EQ(main[5], left[10] * 0.5f);
    EXPECT_FLOAT_EQ(mainR[594], left[599] * 0.25f);
    EXPECT_FLOAT_EQ(send[300], left[305] * 2.0f);
    EXPECT_FLOAT_EQ(sendR[300], left[305] * 3.0f);

    // A looping read past the limit wraps; without a loop it reads silence.
    std::vector<float> out(4, 0.0f), outR(4, 0.0f);
    const ADestinationPair one[kDestinationCount] = {{out.data(), outR.data(), 1.0f, 1.0f}, {}, {}, {}};
    // These are two frames from position 8.5 with a limit of 10. The second frame, at 9.5, pairs
    // frame 9 with frame 4, so the read wraps to frame 4.
    ResampleLoop(ASourcePair{left.data(), nullptr}, one, 2, 8.5, 0, 10, 1.0, stages, 4);
    EXPECT_FLOAT_EQ(out[0], (left[8] + left[9]) * 0.5f);
    EXPECT_FLOAT_EQ(out[1], (left[9] + left[4]) * 0.5f);
    // With no loop given, position 9.5 pairs frame 9 with silence and gives half its value.
    ResampleLoop(ASourcePair{left.data(), nullptr}, one, 1, 9.5, 2, 10, 1.0, stages);
    EXPECT_FLOAT_EQ(out[2], left[9] * 0.5f);
}
