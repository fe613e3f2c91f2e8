// Every note on its frame: patterns and songs rendered through the real transport and engine,
// block by block, across meters, tempos, quantize grids, swing, odd ticks, tracks shorter than
// their pattern and songs whose entries change meter and tempo. Each note's first sample must
// lie within one frame of the frame its tick gives by the tempo map; each MIDI message of an
// external track within a millisecond of the time that frame has.

#include "MidiTestSupport.h"
#include "SongTestSupport.h"

#include "base/messages/ABroadcaster.h"
#include "base/messages/AIntMessage.h"
#include "engine/core/engine/AGlobals.h"
#include "engine/core/engine/AudioEngine.h"
#include "engine/core/facade/Core.h"
#include "engine/drivers/APluginDriver.h"
#include "firmware/midi/AMidiOutput.h"
#include "firmware/midi/ATimeSignature.h"
#include "firmware/midi/ATransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kPpq = 96;
constexpr double kSampleRate = 44100.0;

// One track of a pattern: its bar length, its quantize grid and the ticks of its notes.
struct TrackSpec
{
    int bars;
    int quantize;
    std::vector<int32_t> ticks;
};

// One pattern: meter, tempo, swing and its tracks.
struct PatternSpec
{
    ATimeSignature::TimeSignatureId meter;
    float bpm;
    int swing;
    std::vector<TrackSpec> tracks;
};

// A case plays one pattern twice over, or a song of the patterns, each entry once.
struct Case
{
    const char* name;
    std::vector<PatternSpec> patterns;
    bool song;
};

int BarTicks(ATimeSignature::TimeSignatureId meter)
{
    const ATimeSignature signature(meter);
    return kPpq * 4 / (1 << signature.BeatNoteValue()) * signature.MeasureLength();
}

class TimingTableTest : public MidiTest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        fKit = SongTest::RampKit();
    }
    void TearDown() override
    {
        ATransport::SetCurrent(nullptr);
        fTransport.reset();
        fSong.reset();
        fPatterns.clear();
        if (fKit != nullptr)
            fKit->ReleaseRef();
        Fixture::TearDown();
    }

    std::unique_ptr<APattern> Build(const PatternSpec& wanted, int index)
    {
        auto pattern = std::make_unique<APattern>();
        pattern->SetTimeSignature(wanted.meter, false);
        pattern->SetTempo(wanted.bpm, false);
        for (size_t t = 0; t < wanted.tracks.size(); ++t)
        {
            const TrackSpec& track = wanted.tracks[t];
            const int id = static_cast<int>(t);
            pattern->AssignKitToTrack(fKit, id);
            pattern->SetBarLength(id, track.bars, false);
            pattern->SetQuantization(id, track.quantize, false);
            for (int32_t tick : track.ticks)
            {
                ANoteEvent on(36, 1.0f, tick, -1, 0, ANoteEvent::kNoDuration);
                ANoteEvent off(36, 0.0f, tick + 1, -1, 0, ANoteEvent::kNoDuration);
                pattern->Track(id).AddNoteEvent(on, false);
                pattern->Track(id).AddNoteEvent(off, false);
            }
        }
        pattern->SetSwing(wanted.swing, false);
        pattern->SetName(AHardwareFile("patterns/T" + std::to_string(index) + ".tnpt", ""), false);
        pattern->LengthInTicks(false);
        return pattern;
    }

    // The tick-to-frame rule, once: frames from the start of playback to the note at `tick`
    // of the pass that starts `passStart` frames in, at the pass's tempo.
    static double FrameOf(double passStart, int32_t tick, float bpm)
    {
        return passStart + static_cast<double>(tick) * kSampleRate * 60.0 / (static_cast<double>(bpm) * kPpq);
    }

    // Plays the case and compares every onset with the tempo map.
    void Check(const Case& c)
    {
        SCOPED_TRACE(c.name);
        fPatterns.clear();
        fSong.reset();
        GiveSong(kPpq, c.patterns.front().bpm);
        for (size_t i = 0; i < c.patterns.size(); ++i)
            fPatterns.push_back(Build(c.patterns[i], static_cast<int>(i)));

        // The expected frames: each pass of each pattern, every track repeated over it.
        std::vector<double> expected;
        double passStart = 0.0;
        const int passes = c.song ? 1 : 2;
        for (size_t i = 0; i < c.patterns.size(); ++i)
        {
            APattern& pattern = *fPatterns[i];
            const PatternSpec& wanted = c.patterns[i];
            const long length = pattern.LengthInTicks(false);
            for (int pass = 0; pass < passes; ++pass)
            {
                std::set<int32_t> ticks;
                for (size_t t = 0; t < wanted.tracks.size(); ++t)
                {
                    // The tick a note plays at: its grid point with the track's swing, inside
                    // the track, repeated over the pattern.
                    const AQuantizer quantize = pattern.Track(static_cast<int>(t)).Quantizer();
                    const int32_t trackLength = wanted.tracks[t].bars * BarTicks(wanted.meter);
                    for (int32_t raw : wanted.tracks[t].ticks)
                        for (int32_t tick = quantize(raw, false) % trackLength; tick < length; tick += trackLength)
                            ticks.insert(tick);
                }
                for (int32_t tick : ticks)
                    expected.push_back(FrameOf(passStart, tick, wanted.bpm));
                passStart = FrameOf(passStart, static_cast<int32_t>(length), wanted.bpm);
            }
        }

        fTransport = std::make_unique<ATransport>();
        ATransport::SetCurrent(fTransport.get());
        if (c.song)
        {
            fSong = std::make_unique<ASong>(AHardwareFile("songs/T.tnsn", ""));
            ASong& song = *fSong;
            song.AddEndPattern();
            song.GoToEndPattern();
            for (const auto& pattern : fPatterns)
            {
                song.InsertPatternBeforeOffset(0, SongTest::Entry(*pattern, 1));
                song.StepCurrentPattern(1);
            }
            song.ResetCurrentPattern();
            song.LoadData();
            fTransport->SetMedia(fSong.get());
        }
        else
        {
            fPatterns.front()->BroadcastTimeSignature();
            fTransport->SetMedia(fPatterns.front().get());
        }
        // Song mode lets the engine's clock change meter with the entries; pattern mode not.
        fTransport->Start(c.song);

        // Onsets up to the end of the last pass (the ramp's first sample is never 0).
        std::vector<double> onsets;
        bool sounding = false;
        long first = -1;
        for (long frame = 0; first < 0 || frame - first < static_cast<long>(passStart); frame += 512)
        {
            Drive(512);
            if (fSong)
                fSong->RunDeferredWork();
            for (unsigned i = 0; i < 512; ++i)
            {
                const bool now = fLeft[i] != 0.0f;
                if (now && !sounding)
                {
                    if (first < 0)
                        first = frame + i;
                    if (frame + i - first < passStart)
                        onsets.push_back(static_cast<double>(frame + i - first));
                }
                sounding = now;
            }
            ASSERT_LT(frame, 40L * 1000 * 1000) << "nothing sounded";
        }
        // Nothing renders while a stop would wait for the engine: no waiting.
        fTransport->Stop(false);

        std::ostringstream got;
        for (double onset : onsets)
            got << onset << " ";
        ASSERT_EQ(expected.size(), onsets.size()) << got.str();
        for (size_t i = 0; i < onsets.size(); ++i)
            EXPECT_NEAR(std::ceil(expected[i]), onsets[i], 1.0) << "note " << i << ": " << got.str();
    }

    // The MIDI clock at a frame of playback: the port's time when the first block was rendered
    // plus the frames since, in milliseconds.
    static double MidiTimeOf(int32_t start, double frame) { return start + frame * 1000.0 / kSampleRate; }

    // Blocks of exactly 10 ms, so that the MIDI clock, set before each block, is exact.
    static constexpr unsigned kBlock = 441;

    // The engine's host driver, which tells the engine the output latency the test gives it.
    D2Urod::APluginDriver& Host() { return *static_cast<D2Urod::APluginDriver*>(Output()); }

    // Renders a block while another thread holds the engine part of the engine lock: the voices
    // play on, the sequencer's time stands still.
    void DriveWhileTimeStandsStill(unsigned frames)
    {
        const uint32_t held = Globals()->m_nHeldCycles.load();
        const uint32_t frame = Output()->m_transport.m_nFrames.load();
        std::atomic<bool> taken{false};
        std::atomic<bool> release{false};
        std::thread holder([&] {
            D2Urod::AudioEngine* engine = D2Urod::AudioEngine::get_instance();
            engine->LockSequencer("TimingTableTest");
            taken = true;
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            engine->UnlockSequencer();
        });
        while (!taken.load())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        Drive(frames);
        release = true;
        holder.join();
        EXPECT_EQ(held + 1, Globals()->m_nHeldCycles.load());
        EXPECT_EQ(frame, Output()->m_transport.m_nFrames.load());
    }

    ADrumkit* fKit = nullptr;
    std::vector<std::unique_ptr<APattern>> fPatterns;
    std::unique_ptr<ASong> fSong;
    std::unique_ptr<ATransport> fTransport;
};

using TS = ATimeSignature;
constexpr int kOff = 0;
constexpr int kQuarter = 1;
constexpr int kSixteenth = 4;
}

TEST_F(TimingTableTest, EveryNoteLandsOnTheFrameOfItsTick)
{
    // Odd ticks: 1/16 triplets (32 ticks apart), the last tick of a bar, ticks off every grid.
    const Case cases[] = {
        {"4/4 120 off", {{TS::kFourFour, 120.0f, 0, {{1, kOff, {0, 32, 64, 97, 200, 383}}}}}, false},
        {"3/4 97.3 1/16", {{TS::kThreeFour, 97.3f, 0, {{1, kSixteenth, {0, 24, 100, 264}}}}}, false},
        {"6/8 60 1/4", {{TS::kSixEight, 60.0f, 0, {{1, kQuarter, {0, 96, 190}}}}}, false},
        {"7/8 240 1/4", {{TS::kSevenEight, 240.0f, 0, {{1, kQuarter, {0, 96, 192, 288}}}}}, false},
        {"9/8 120 1/4", {{TS::kNineEight, 120.0f, 0, {{1, kQuarter, {0, 96, 192, 288, 384}}}}}, false},
        {"9/8 97.3 off, last tick", {{TS::kNineEight, 97.3f, 0, {{1, kOff, {0, 48, 431}}}}}, false},
        {"12/8 240 1/16 swing", {{TS::kTwelveEight, 240.0f, 60, {{1, kSixteenth, {0, 24, 48, 72, 552}}}}}, false},
        {"4/4 240 1/16 swing", {{TS::kFourFour, 240.0f, 40, {{1, kSixteenth, {0, 24, 120, 360}}}}}, false},
        {"7/8 97.3 off triplets", {{TS::kSevenEight, 97.3f, 0, {{1, kOff, {0, 32, 64, 96, 128, 160, 335}}}}}, false},
        // A one-bar track in a two-bar pattern plays on its second pass; the quarter grid of
        // another track sets the queueing interval.
        {"9/8 one bar in two",
         {{TS::kNineEight, 120.0f, 0, {{2, kQuarter, {0, 480}}, {1, kOff, {10, 200, 431}}}}},
         false},
        {"7/8 one bar in two, 240",
         {{TS::kSevenEight, 240.0f, 0, {{2, kQuarter, {0}}, {1, kSixteenth, {24, 312}}}}},
         false},
        {"3/4 two bars in four",
         {{TS::kThreeFour, 240.0f, 0, {{4, kSixteenth, {0, 600}}, {2, kOff, {5, 577}}}}},
         false},
        // Songs: a meter change, then a tempo change, at entry boundaries.
        {"song 4/4 to 9/8 to 7/8",
         {{TS::kFourFour, 120.0f, 0, {{1, kOff, {0, 200, 383}}}},
          {TS::kNineEight, 120.0f, 0, {{1, kQuarter, {0, 96, 384}}}},
          {TS::kSevenEight, 120.0f, 0, {{1, kOff, {0, 335}}}}},
         true},
        {"song 7/8 to 4/4, beats off the old grid",
         {{TS::kSevenEight, 97.3f, 0, {{1, kOff, {0, 48, 335}}}},
          {TS::kFourFour, 97.3f, 0, {{1, kSixteenth, {0, 96, 200, 383}}}}},
         true},
        {"song 120 to 97.3 to 240",
         {{TS::kFourFour, 120.0f, 0, {{1, kOff, {0, 96, 383}}}},
          {TS::kSixEight, 97.3f, 0, {{1, kSixteenth, {0, 24, 264}}}},
          {TS::kFourFour, 240.0f, 0, {{1, kOff, {0, 191}}}}},
         true},
    };
    for (const Case& c : cases)
        Check(c);
}

namespace
{
// One external note: raw ticks of its on and off in a one-bar track.
struct MidiNote
{
    uint32_t note;
    int32_t on;
    int32_t off;
};

// A message as compared: time (ms, relative to the clock's start), status, note.
struct Message
{
    double time;
    uint32_t status;
    uint32_t note;
};
}

// MIDI out of an external track through the in-memory port: in every meter, at three tempi,
// with quantize off and 1/4, and on outputs of no latency, of one buffer's and of a figure a
// stream reports, each note-on and note-off leaves within a millisecond of the time its tick is
// heard: the time it has on the engine's clock (the kit note on tick 0 marks that clock's start
// in the audio) plus the output's latency. A legato repeat's note-off leaves before the note-on
// of the same time. On one output a cycle just before the second pass stands still (another
// thread holds the engine part of the engine lock): everything the sequencer renders after it
// is heard a block later, and so leave its notes. A note queued before it keeps the length it
// was queued with: its end is not moved.
TEST_F(TimingTableTest, EveryMidiMessageLeavesAtTheTimeOfItsTick)
{
    const int midiPort = fMidi.AddDevice("Synth", false, true);
    ASSERT_EQ(0, fOutput->Open("Synth"));
    const ATimeSignature::TimeSignatureId meters[] = {TS::kFourFour,  TS::kThreeFour,  TS::kSixEight,
                                                      TS::kSevenEight, TS::kTwoTwo, TS::kTwelveEight};
    constexpr int kExternal = 8;
    struct Output
    {
        const char* name;
        double latency; // seconds
        bool still;
    };
    const Output outputs[] = {{"no latency", 0.0, false},
                              {"one buffer of 1024 frames", 1024.0 / kSampleRate, false},
                              {"a stream's 37.1 ms", 0.0371, false},
                              {"one buffer, a cycle standing still", 1024.0 / kSampleRate, true}};
    // Each case's clock starts where the one before it stopped.
    int32_t clock = 5000;
    for (ATimeSignature::TimeSignatureId meter : meters)
        for (float bpm : {60.0f, 97.3f, 120.0f})
            for (int quantize : {kOff, kQuarter})
                for (const Output& out : outputs)
                {
                    const int bar = BarTicks(meter);
                    std::ostringstream name;
                    name << ATimeSignature(meter).MeasureLength() << "/"
                         << (4 << ATimeSignature(meter).BeatNoteValue()) / 4
                         << " " << bpm << (quantize == kOff ? " off" : " 1/4") << ", " << out.name;
                    SCOPED_TRACE(name.str());
                    // A legato repeat of note 60, odd ticks, a note that wraps the loop.
                    const std::vector<MidiNote> notes =
                        quantize == kOff
                            ? std::vector<MidiNote>{{60, 0, 96}, {60, 96, 192}, {62, 150, 181}, {64, bar - 24, 24}}
                            : std::vector<MidiNote>{{60, 0, 96}, {60, 96, 192}, {62, 100, 190}, {64, bar - 96, 96}};

                    ATransport::SetCurrent(nullptr);
                    fTransport.reset();
                    fPatterns.clear();
                    GiveSong(kPpq, bpm);
                    fPatterns.push_back(Build({meter, bpm, 0, {{1, kOff, {0}}}}, 0));
                    APattern& pattern = *fPatterns.front();
                    ATrack& track = pattern.Track(kExternal);
                    ASSERT_TRUE(track.IsExternal());
                    pattern.SetBarLength(kExternal, 1, false);
                    pattern.SetQuantization(kExternal, quantize, false);
                    for (const MidiNote& n : notes)
                    {
                        ANoteEvent on(static_cast<int>(n.note), 1.0f, n.on, -1, 0, ANoteEvent::kNoDuration);
                        ANoteEvent off(static_cast<int>(n.note), 0.0f, n.off, -1, 0, ANoteEvent::kNoDuration);
                        track.AddNoteEvent(on, false);
                        track.AddNoteEvent(off, false);
                    }
                    const long length = pattern.LengthInTicks(false);
                    ASSERT_EQ(bar, length);

                    // Two passes: the frame of each message by the tick it plays at, and the frame
                    // of its note's on.
                    const AQuantizer quantizer = track.Quantizer();
                    auto played = [&](int32_t raw) { return quantizer(raw, false) % bar; };
                    std::vector<Message> expected;
                    std::vector<double> noteOns;
                    for (int pass = 0; pass < 2; ++pass)
                        for (const MidiNote& n : notes)
                        {
                            const int32_t on = played(n.on);
                            int32_t off = played(n.off);
                            if (off < on)
                                off += bar;
                            const double start = static_cast<double>(pass) * bar;
                            const double onFrame = FrameOf(0.0, static_cast<int32_t>(start) + on, bpm);
                            expected.push_back({onFrame, 0x98, n.note});
                            expected.push_back({FrameOf(0.0, static_cast<int32_t>(start) + off, bpm), 0x88, n.note});
                            noteOns.insert(noteOns.end(), 2, onFrame);
                        }
                    const double passesEnd = FrameOf(0.0, 2 * bar, bpm);

                    fMidi.ClearSent();
                    Host().SetOutputLatency(out.latency);
                    fTransport = std::make_unique<ATransport>();
                    ATransport::SetCurrent(fTransport.get());
                    pattern.BroadcastTimeSignature();
                    fTransport->SetMedia(&pattern);
                    fTransport->Start(false);

                    long first = -1;
                    // The block that would render the second pass's first tick stands still.
                    long still = -1;
                    bool sounding = false;
                    const long end = static_cast<long>(passesEnd) + 4410;
                    for (long frame = 0; first < 0 || frame - first < end; frame += kBlock)
                    {
                        const double now = MidiTimeOf(clock, static_cast<double>(frame));
                        fMidi.SetTime(static_cast<PmTimestamp>(std::lround(now)));
                        if (out.still && first >= 0 && still < 0 &&
                            frame + static_cast<long>(kBlock) > first + static_cast<long>(std::ceil(passesEnd / 2)))
                        {
                            still = frame;
                            DriveWhileTimeStandsStill(kBlock);
                        }
                        else
                            Drive(kBlock);
                        for (unsigned i = 0; i < kBlock && first < 0; ++i)
                            if (fLeft[i] != 0.0f && !sounding)
                                first = frame + i;
                        fTimer.NotifyClients(0);
                        ASSERT_LT(frame, 40L * 1000 * 1000) << "nothing sounded";
                    }
                    fTransport->Stop(false);
                    fOutput->QueueCancel();
                    Host().SetOutputLatency(0.0);
                    const int32_t start = clock;
                    clock = fMidi.Time() + 1000;
                    ASSERT_EQ(out.still, still >= 0);

                    // The time a frame of playback is heard: rendered after the still block, a
                    // block later; then the output's latency.
                    const double latency = out.latency * 1000.0;
                    auto heard = [&](double frame, double noteOn) {
                        const bool after =
                            still >= 0 && static_cast<double>(first) + noteOn >= static_cast<double>(still);
                        return MidiTimeOf(start, static_cast<double>(first) + frame + (after ? kBlock : 0)) + latency;
                    };
                    // What left before the third pass: the note-offs of the second pass that wrap
                    // into the third are not compared.
                    const double cut = heard(passesEnd, passesEnd) - 2.0;
                    std::vector<Message> wanted;
                    for (size_t i = 0; i < expected.size(); ++i)
                    {
                        const double time = heard(expected[i].time, noteOns[i]);
                        if (time < cut)
                            wanted.push_back({time, expected[i].status, expected[i].note});
                    }
                    std::vector<Message> got;
                    for (const InMemoryMidiSystem::Sent& sent : fMidi.SentMessages())
                    {
                        const uint32_t status = sent.message & 0xFF;
                        if (sent.device == midiPort && (status & 0xE0) == 0x80 && sent.timestamp < cut)
                            got.push_back({static_cast<double>(sent.timestamp), status, (sent.message >> 8) & 0xFF});
                    }
                    auto byTime = [](const Message& a, const Message& b) { return a.time < b.time; };
                    std::stable_sort(wanted.begin(), wanted.end(), byTime);
                    std::ostringstream text;
                    for (const Message& m : got)
                        text << std::hex << m.status << std::dec << ":" << m.note << "@" << m.time << " ";
                    EXPECT_EQ(wanted.size(), got.size()) << text.str();
                    for (size_t i = 0; i < std::min(got.size(), wanted.size()); ++i)
                    {
                        EXPECT_NEAR(wanted[i].time, got[i].time, 1.0) << "message " << i << ": " << text.str();
                        // Equal times: the order queued (a note's off before the next note-on).
                        if (std::fabs(wanted[i].time - got[i].time) <= 1.0)
                        {
                            EXPECT_EQ(wanted[i].status, got[i].status) << "message " << i << ": " << text.str();
                            EXPECT_EQ(wanted[i].note, got[i].note) << "message " << i << ": " << text.str();
                        }
                    }
                }
}

// A port opened while a pattern with an external track plays: nothing that fell due before it
// opened bursts out, every message leaves at or after the moment it opened, and every note-on
// that leaves is followed by its note-off (at the latest when playback stops).
TEST_F(TimingTableTest, APortOpenedWhilePlayingSendsNothingStale)
{
    constexpr int kExternal = 8;
    const int port = fMidi.AddDevice("Synth", false, true);
    GiveSong(kPpq, 120.0f);
    fPatterns.push_back(Build({TS::kFourFour, 120.0f, 0, {{1, kOff, {0}}}}, 0));
    APattern& pattern = *fPatterns.front();
    ATrack& track = pattern.Track(kExternal);
    pattern.SetBarLength(kExternal, 1, false);
    pattern.SetQuantization(kExternal, kOff, false);
    // Sixteenths, each held a quarter note, and one note held over the loop.
    for (int32_t tick = 0; tick < 384; tick += 24)
    {
        ANoteEvent on(40 + tick / 24, 1.0f, tick, -1, 0, ANoteEvent::kNoDuration);
        ANoteEvent off(40 + tick / 24, 0.0f, (tick + 96) % 384, -1, 0, ANoteEvent::kNoDuration);
        track.AddNoteEvent(on, false);
        track.AddNoteEvent(off, false);
    }
    pattern.LengthInTicks(false);
    fTransport = std::make_unique<ATransport>();
    ATransport::SetCurrent(fTransport.get());
    pattern.BroadcastTimeSignature();
    fTransport->SetMedia(&pattern);
    fTransport->Start(false);

    // Plays 2.5 s (a bar and a quarter) with no port open, then opens it and plays 2 s more.
    int32_t opened = -1;
    for (long frame = 0; frame < 45L * 44100 / 10; frame += kBlock)
    {
        const int32_t now = static_cast<int32_t>(std::lround(MidiTimeOf(1000, static_cast<double>(frame))));
        fMidi.SetTime(now);
        if (opened < 0 && frame >= 25L * 44100 / 10)
        {
            ASSERT_EQ(0, fOutput->Open("Synth"));
            opened = now;
        }
        Drive(kBlock);
        fTimer.NotifyClients(0);
    }
    ASSERT_GE(opened, 0);
    const size_t whilePlaying = fMidi.SentMessages().size();
    fTransport->Stop(false);
    fOutput->QueueCancel();

    std::map<uint32_t, int> sounding;
    size_t notes = 0;
    for (const InMemoryMidiSystem::Sent& sent : fMidi.SentMessages())
    {
        ASSERT_EQ(port, sent.device);
        EXPECT_GE(sent.timestamp, opened) << std::hex << sent.message;
        const uint32_t status = sent.message & 0xF0;
        const uint32_t note = (sent.message >> 8) & 0xFF;
        if (status == 0x90)
        {
            ++notes;
            EXPECT_EQ(0, sounding[note]++) << "note " << note << " on twice";
        }
        else if (status == 0x80)
        {
            EXPECT_EQ(1, sounding[note]--) << "note " << note << " off without its on";
        }
    }
    for (const auto& [note, count] : sounding)
        EXPECT_EQ(0, count) << "note " << note << " left hanging";
    // A bar of sixteenths after the port opened: about 16 notes, not the backlog.
    EXPECT_GE(notes, 14u);
    EXPECT_LE(notes, 18u);
    EXPECT_LT(whilePlaying, 40u);
}

// An export ends at the pattern's end, where the transport stops on the beat broadcast: the
// external notes still sounding then (one held over the loop) end with it, and nothing queued
// goes out afterwards.
TEST_F(TimingTableTest, AnExportsEndEndsTheExternalNotesItLeavesSounding)
{
    constexpr int kExternal = 8;
    fMidi.AddDevice("Synth", false, true);
    ASSERT_EQ(0, fOutput->Open("Synth"));
    GiveSong(kPpq, 120.0f);
    fPatterns.push_back(Build({TS::kFourFour, 120.0f, 0, {{1, kOff, {0}}}}, 0));
    APattern& pattern = *fPatterns.front();
    pattern.SetBarLength(kExternal, 1, false);
    pattern.SetQuantization(kExternal, kOff, false);
    ANoteEvent on(50, 1.0f, 288, -1, 0, ANoteEvent::kNoDuration);
    ANoteEvent off(50, 0.0f, 96, -1, 0, ANoteEvent::kNoDuration);
    pattern.Track(kExternal).AddNoteEvent(on, false);
    pattern.Track(kExternal).AddNoteEvent(off, false);
    pattern.LengthInTicks(false);
    fTransport = std::make_unique<ATransport>();
    ATransport::SetCurrent(fTransport.get());
    pattern.BroadcastTimeSignature();
    fTransport->SetMedia(&pattern);
    pattern.SetTerminateExportOnLoop(true);
    fTransport->Start(false);
    long frame = 0;
    auto play = [&](long until) {
        for (; frame < until; frame += kBlock)
        {
            fMidi.SetTime(static_cast<PmTimestamp>(std::lround(MidiTimeOf(1000, static_cast<double>(frame)))));
            Drive(kBlock);
            fTimer.NotifyClients(0);
        }
    };
    // To just past the bar's end (2 s), where the engine stopped: the note started on beat 4.
    play(44100 * 21 / 10);
    std::vector<uint32_t> notes;
    for (const InMemoryMidiSystem::Sent& sent : fMidi.SentMessages())
        notes.push_back(sent.message & 0xFFFF);
    EXPECT_EQ((std::vector<uint32_t>{0x3298}), notes);
    fMidi.ClearSent();
    // The beat broadcast of the end beat ends the export.
    ABroadcaster::BroadcastMessage(kMsgBeat, AEnvelope(new AIntMessage(1)));
    EXPECT_FALSE(fTransport->Started());
    notes.clear();
    for (const InMemoryMidiSystem::Sent& sent : fMidi.SentMessages())
        notes.push_back(sent.message & 0xFFFF);
    EXPECT_EQ((std::vector<uint32_t>{0x3288}), notes);
    fMidi.ClearSent();
    play(44100 * 4);
    EXPECT_TRUE(fMidi.SentMessages().empty());
}
