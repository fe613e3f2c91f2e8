// Pattern mode's transport with MIDI output: the realtime messages PLAY, STOP and the seeks
// send, and the tempo tapped on the TEMPO key, on a millisecond clock set by hand.

#include "PatternModeTestSupport.h"

#include "InMemoryMidiSystem.h"
#include "ManualPortTimer.h"

#include "engine/core/engine/AVozozuzuClock.h"
#include "engine/core/engine/EventQueue.h"
#include "firmware/midi/AMidiClockMaster.h"
#include "firmware/midi/AMidiOutput.h"
#include "firmware/modes/pattern/screens/APatternClockScreen.h"
#include "firmware/modes/model/pattern/properties/PatternPropertyHandlers.h"
#include "firmware/modes/system/ASystemSettings.h"

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>

using namespace PatternModeTest;

namespace
{
    constexpr uint32_t kStart = 0xFA;
    constexpr uint32_t kContinue = 0xFB;
    constexpr uint32_t kStop = 0xFC;
    constexpr uint32_t kSongPosition = 0xF2;

    class PatternTransport : public PatternModeFixture
    {
    protected:
        void SetUp() override
        {
            PatternModeFixture::SetUp();
            APortTimer::sFirmwareTimer = &fTimer;
            fMidi.SetTime(1000);
            fMidi.AddDevice("Out", false, true);
            fOutput = std::make_unique<AMidiOutput>();
            fOutput->Open("Out");
            AMidiOutput::Install(fOutput.get());
            fSettings.SetMidiClockOut(ASystemSettings::kClockOutMidiClock);
            ASystemSettings::Install(&fSettings);
            GiveEngineASong();
        }

        void TearDown() override
        {
            PatternModeFixture::TearDown();
            ASystemSettings::Install(nullptr);
            AMidiOutput::Install(nullptr);
            fOutput.reset();
            fTimer.Stop();
            APortTimer::sFirmwareTimer = nullptr;
        }

        // The system messages sent since the last call, each as status, data 1 and data 2 (STOP
        // also silences every channel).
        std::vector<std::vector<uint32_t>> Sent()
        {
            std::vector<std::vector<uint32_t>> sent;
            for (const InMemoryMidiSystem::Sent& message : fMidi.SentMessages())
                if ((message.message & 0xFF) >= 0xF0)
                    sent.push_back({message.message & 0xFF, (message.message >> 8) & 0xFF, (message.message >> 16) & 0xFF});
            fMidi.ClearSent();
            return sent;
        }

        // Port-timer ticks, one millisecond each, with the MIDI clock following.
        void Milliseconds(int count)
        {
            for (int i = 0; i < count; ++i)
            {
                fNow += 1;
                fMidi.SetTime(fNow);
                fTimer.NotifyClients(fNow);
            }
        }

        // Plays `ms` milliseconds in blocks of 10 ms, the MIDI clock and the port timer following;
        // the engine's beat codes go to fBeats, the beat clock's measure length at each to
        // fBeatClockMeasures.
        void PlayFor(int ms)
        {
            const long block = static_cast<long>(Core::SampleRate()) / 100;
            for (int done = 0; done < ms; done += 10)
            {
                fNow += 10;
                fMidi.SetTime(fNow);
                Render(block);
                fTimer.NotifyClients(fNow);
                D2Urod::EventQueue* queue = D2Urod::EventQueue::get_instance();
                for (D2Urod::Event event = queue->pop_event(); event.type != D2Urod::kEventNone;
                     event = queue->pop_event())
                {
                    AIntMessage beat(0);
                    if (event.type == D2Urod::kEventBeat && event.message.GetMessage(beat) && beat.IntValue() > 0)
                    {
                        fBeats.push_back(beat.IntValue());
                        fBeatClockMeasures.push_back(fBeatClock->MeasureLength());
                    }
                }
            }
        }

        struct Note
        {
            int time;
            uint32_t status;
            uint32_t note;
            bool operator==(const Note& other) const
            {
                return time == other.time && status == other.status && note == other.note;
            }
        };
        // The notes sent since the last call (the time relative to `from`).
        std::vector<Note> Notes(int from = 0)
        {
            std::vector<Note> notes;
            for (const InMemoryMidiSystem::Sent& message : fMidi.SentMessages())
                if ((message.message & 0xE0) == 0x80)
                    notes.push_back({message.timestamp - from, message.message & 0xF0, (message.message >> 8) & 0xFF});
            return notes;
        }

        // Track 8 plays outside: four bars of 4/4 with a note on every quarter, each its own
        // (36 at tick 0, 37 at tick 96 ...), held a sixteenth.
        void QuartersOutside(APattern& pattern)
        {
            pattern.SetBarLength(8, 4, false);
            pattern.SetQuantization(8, 0, false);
            for (int32_t quarter = 0; quarter < 16; ++quarter)
            {
                ANoteEvent on(36 + quarter, 1.0f, quarter * 96, -1, 0, ANoteEvent::kNoDuration);
                ANoteEvent off(36 + quarter, 0.0f, quarter * 96 + 24, -1, 0, ANoteEvent::kNoDuration);
                pattern.Track(8).AddNoteEvent(on, false);
                pattern.Track(8).AddNoteEvent(off, false);
            }
            pattern.LengthInBars(false);
        }

        // Start, stop, continue and song position sent so far (what would tell a follower to
        // stop or move); nothing is cleared.
        size_t TransportMessages()
        {
            size_t count = 0;
            for (const InMemoryMidiSystem::Sent& message : fMidi.SentMessages())
            {
                const uint32_t status = message.message & 0xFF;
                count += status == kStart || status == kStop || status == kContinue || status == kSongPosition ? 1 : 0;
            }
            return count;
        }

        // The signature dial moved by `steps` on the pattern mode given.
        static void TurnSignature(APatternModeController& mode, int steps)
        {
            const DataInfo info(0.0f, static_cast<float>(steps));
            mode.SetPropertyValue(&PatternPropertyHandlers::SignatureHandler(), &info, true);
        }

        std::string BeatTotal(APatternModeController& mode)
        {
            auto* screen = dynamic_cast<APatternClockScreen*>(mode.CurrentScreen());
            return screen != nullptr ? screen->BeatTotal().Text() : "(no clock screen)";
        }

        // A tempo-key tap at `time` on the millisecond clock.
        void TapAt(int time)
        {
            if (time > fNow)
                Milliseconds(time - fNow);
            Firmware().HandleRealtimeEvent(AFirmwareEvent(TempoButton, nullptr, 0, nullptr, kNoModifiers));
        }

        // The one-bar pattern, its file given another tempo, selected and loaded.
        APatternModeController* OnPatternAtTempo(float bpm)
        {
            std::string text = ReadFile(std::string(TANDOR_E2E_FIXTURES) + "/OneBar.tnpt");
            const std::string from = "<Tempo>120</Tempo>";
            const size_t at = text.find(from);
            EXPECT_NE(std::string::npos, at);
            if (at == std::string::npos)
                return nullptr;
            text.replace(at, from.size(), "<Tempo>" + std::to_string(bpm) + "</Tempo>");
            std::ofstream(OneBar().GetAbsolutePath(), std::ios::trunc) << text;
            return StartOnOneBar();
        }

        InMemoryMidiSystem fMidi;
        ManualPortTimer fTimer;
        ASystemSettings fSettings;
        std::unique_ptr<AMidiOutput> fOutput;
        int fNow = 1000;
        std::vector<int> fBeats;
        std::vector<int> fBeatClockMeasures;
    };
}

TEST_F(PatternTransport, PlayStopAndSeeksSendStartStopOrThePositionWithContinue)
{
    APatternModeController* mode = StartOnOneBar();
    ASSERT_NE(nullptr, mode);
    Sent();
    using Messages = std::vector<std::vector<uint32_t>>;
    struct Step
    {
        const char* what;
        std::function<void()> action;
        Messages sent;
    };
    const Step steps[] = {
        {"the first PLAY", [this] { Post(Play); }, {{kStart, 0, 0}}},
        {"STOP at the third beat",
         [this, mode] {
             while (mode->Transport().Position() < 200)
                 Render(64);
             WhileHostRenders([this] { Post(Stop); });
         },
         {{kStop, 0, 0}}},
        {"STOP while stopped", [this] { Post(Stop); }, {}},
        // Two quarters played: sixteenth 8; Continue follows a port-timer tick later.
        {"PLAY after STOP", [this] { Post(Play); }, {{kSongPosition, 8, 0}}},
        {"the next port-timer tick", [this] { Milliseconds(1); }, {{kContinue, 0, 0}}},
        {"a seek to the beginning while playing", [this] { WhileHostRenders([this] { Post(SeekToBeginning); }); }, {}},
        {"STOP", [this] { WhileHostRenders([this] { Post(Stop); }); }, {{kStop, 0, 0}}},
        {"PLAY after the seek", [this] { Post(Play); }, {{kStart, 0, 0}}},
        {"STOP, then a bar back", [this] { WhileHostRenders([this] { Post(Stop); Post(SeekBackward); }); },
         {{kStop, 0, 0}}},
        {"PLAY after a bar seek", [this] { Post(Play); Milliseconds(1); }, {{kSongPosition, 0, 0}, {kContinue, 0, 0}}},
        {"STOP and a seek to a tick", [this, mode] { WhileHostRenders([this, mode] { Post(Stop); mode->HandleSeekToTick(100.0f, false); }); },
         {{kStop, 0, 0}}},
        {"PLAY after the tick seek", [this] { Post(Play); }, {{kStart, 0, 0}}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.action();
        EXPECT_EQ(step.sent, Sent());
    }

    // With MIDI realtime output off nothing is sent.
    fSettings.SetMidiClockOut(ASystemSettings::kClockOutNone);
    WhileHostRenders([this] { Post(Stop); });
    Post(Play);
    Milliseconds(1);
    WhileHostRenders([this] { Post(Stop); });
    EXPECT_TRUE(Sent().empty());
}

TEST_F(PatternTransport, TappedTempoSmoothsTheIntervalsAgainstTheTempoInForce)
{
    constexpr int kPause = -1; // no tap for just over two seconds
    struct Case
    {
        const char* what;
        float patternTempo;
        bool editing;
        std::vector<int> taps; // milliseconds after the first tap, or kPause
        float tempo;
        const char* shown;
    };
    const Case cases[] = {
        {"two taps at the pattern's tempo", 120.0f, true, {0, 500}, 120.0f, "120.00"},
        {"three taps at the pattern's tempo", 120.0f, true, {0, 500, 1000}, 120.0f, "120.00"},
        {"two taps 400 ms apart", 120.0f, true, {0, 400}, 60000.0f / 460, "130.43"},
        {"the next tap counts as a first tap", 120.0f, true, {0, 400, 800}, 60000.0f / 460, "130.43"},
        {"two more smooth from the new tempo", 120.0f, true, {0, 400, 800, 1200}, 60000.0f / 436, "137.61"},
        {"a pause forgets the tap before it", 120.0f, true, {0, kPause, 3000, 3400}, 60000.0f / 460, "130.43"},
        {"from the loaded pattern's tempo", 90.0f, true, {0, 667}, 60000.0f / 666, "90.09"},
        {"held at 240", 200.0f, true, {0, 100}, 240.0f, "240.00"},
        {"not editing", 120.0f, false, {0, 400}, 120.0f, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        APatternModeController* mode = OnPatternAtTempo(c.patternTempo);
        ASSERT_NE(nullptr, mode);
        ASSERT_FLOAT_EQ(c.patternTempo, mode->Pattern()->Tempo());
        if (c.editing)
            Post(Edit);
        const int start = fNow + 10;
        for (int tap : c.taps)
        {
            if (tap == kPause)
                Milliseconds(ATempoCalculator::kTimeoutMs + 1);
            else
                TapAt(start + tap);
        }
        EXPECT_FLOAT_EQ(c.tempo, mode->Pattern()->Tempo());
        if (c.shown != nullptr)
        {
            auto* screen = dynamic_cast<AEditPatternScreen*>(mode->CurrentScreen());
            ASSERT_NE(nullptr, screen);
            EXPECT_EQ(c.shown, screen->Tempo().Text());
            EXPECT_EQ(APatternModeController::kTempoField, mode->SelectedPropertyIndex());
        }
        mode->Pattern()->Dirty(false);
        CloseEverything();
    }
}

// A new signature while playing comes into force at the next bar line, on the beat clock and on
// the engine's clock together: nothing stops, no note before the bar line sounds again, no
// realtime message tells a follower to stop or move, and the clock keeps 24 to the quarter
// note. The bars after it are those of the new meter (in 3/4 the one after the first 4/4 bar
// starts at tick 576, the third 3/4 bar line), and a change made again before the bar line
// replaces the one waiting.
TEST_F(PatternTransport, ASignatureChangeWhilePlayingComesInAtTheNextBarLine)
{
    APatternModeController* mode = StartOnOneBar();
    ASSERT_NE(nullptr, mode);
    QuartersOutside(*mode->Pattern());
    for (bool again : {false, true})
    {
        SCOPED_TRACE(again ? "4/4 to 5/4, then to 3/4 before the bar line" : "4/4 to 3/4");
        Post(SeekToBeginning);
        AMidiClockMaster clock;
        const float clockInterval = clock.CalculateClockFrequency();
        fBeats.clear();
        fBeatClockMeasures.clear();
        Post(Play);
        ASSERT_TRUE(mode->Transport().Started());
        Sent();
        fMidi.ClearSent();
        // A quarter and a quarter into the first bar.
        PlayFor(620);
        if (again)
            TurnSignature(*mode, 1);
        TurnSignature(*mode, again ? -2 : -1);
        EXPECT_EQ(ATimeSignature::kThreeFour, mode->Pattern()->TimeSignature());
        EXPECT_TRUE(mode->Transport().Started());
        EXPECT_TRUE(Core::Playing());
        EXPECT_EQ("04", BeatTotal(*mode));
        PlayFor(4900);
        BeatBroadcast(1);
        EXPECT_EQ("03", BeatTotal(*mode));
        EXPECT_EQ(0u, TransportMessages());
        EXPECT_FLOAT_EQ(clockInterval, clock.CalculateClockFrequency());
        EXPECT_EQ(3, fBeatClock->MeasureLength());
        EXPECT_EQ(96, ABeatClock::TicksPerBeat());
        AVozozuzuClock* engineClock = Core::GetEngine()->GetTickClock();
        EXPECT_EQ(3, engineClock->GetBeatsPerMeasure());
        EXPECT_EQ(96, engineClock->GetTicksPerBeat());

        // The notes: the first bar whole in 4/4, then from tick 576 on in 3/4, then the loop
        // (1152 ticks) from the start; each on its quarter, 500 ms apart.
        const std::vector<Note> notes = Notes();
        ASSERT_FALSE(notes.empty());
        const int start = notes.front().time;
        std::vector<Note> ons;
        for (const Note& note : Notes(start))
            if (note.status == 0x90)
                ons.push_back(note);
        const std::vector<Note> wanted = {{0, 0x90, 36},    {500, 0x90, 37},  {1000, 0x90, 38}, {1500, 0x90, 39},
                                          {2000, 0x90, 42}, {2500, 0x90, 43}, {3000, 0x90, 44}, {3500, 0x90, 45},
                                          {4000, 0x90, 46}, {4500, 0x90, 47}, {5000, 0x90, 36}};
        ASSERT_GE(ons.size(), wanted.size());
        for (size_t i = 0; i < wanted.size(); ++i)
        {
            EXPECT_NEAR(wanted[i].time, ons[i].time, 1) << i;
            EXPECT_EQ(wanted[i].note, ons[i].note) << i;
        }
        // Each note-on has its note-off.
        std::map<uint32_t, int> sounding;
        for (const Note& note : notes)
            sounding[note.note] += note.status == 0x90 ? 1 : -1;
        for (const auto& [note, count] : sounding)
            EXPECT_GE(1, count) << note;
        // The engine's beats and the beat clock's meter at each: a bar of four, then bars of three.
        const std::vector<int> beats = {1, 2, 3, 4, 1, 2, 3, 1, 2, 3, 1};
        ASSERT_GE(fBeats.size(), beats.size());
        EXPECT_EQ(beats, std::vector<int>(fBeats.begin(), fBeats.begin() + static_cast<long>(beats.size())));
        const std::vector<int> measures = {4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 3};
        ASSERT_GE(fBeatClockMeasures.size(), measures.size());
        EXPECT_EQ(measures, std::vector<int>(fBeatClockMeasures.begin(),
                                             fBeatClockMeasures.begin() + static_cast<long>(measures.size())));
        WhileHostRenders([this] { Post(Stop); });
        TurnSignature(*mode, 1);
        Notes();
        fMidi.ClearSent();
    }
}

// While recording too: nothing stops, recording goes on, and every note that sounds ends.
TEST_F(PatternTransport, ASignatureChangeWhileRecordingKeepsRecordingAndEndsEveryNote)
{
    APatternModeController* mode = StartOnOneBar();
    ASSERT_NE(nullptr, mode);
    QuartersOutside(*mode->Pattern());
    mode->Pattern()->SetPreRoll(0, false);
    Post(Edit);
    Post(RecordOn);
    Post(Play);
    ASSERT_TRUE(mode->Transport().Started());
    ASSERT_TRUE(mode->Transport().Recording());
    fMidi.ClearSent();
    PlayFor(620);
    TurnSignature(*mode, 3); // 4/4 to 6/8
    EXPECT_TRUE(mode->Transport().Started());
    EXPECT_TRUE(mode->Transport().Recording());
    PlayFor(3000);
    EXPECT_EQ(6, fBeatClock->MeasureLength());
    EXPECT_EQ(48, ABeatClock::TicksPerBeat());
    EXPECT_EQ(6, Core::GetEngine()->GetTickClock()->GetBeatsPerMeasure());
    EXPECT_EQ(48, Core::GetEngine()->GetTickClock()->GetTicksPerBeat());
    WhileHostRenders([this] { Post(Stop); });
    std::map<uint32_t, int> sounding;
    int ons = 0;
    for (const Note& note : Notes())
    {
        ons += note.status == 0x90 ? 1 : 0;
        sounding[note.note] += note.status == 0x90 ? 1 : -1;
    }
    EXPECT_GE(ons, 7);
    for (const auto& [note, count] : sounding)
        EXPECT_EQ(0, count) << "note " << note;
}

// While stopped a new signature is in force at once, and the beats-per-bar box shows it.
TEST_F(PatternTransport, ASignatureChangeWhileStoppedShowsAtOnce)
{
    APatternModeController* mode = StartOnOneBar();
    ASSERT_NE(nullptr, mode);
    Post(Edit);
    EXPECT_EQ("04", BeatTotal(*mode));
    TurnSignature(*mode, 1);
    EXPECT_EQ("05", BeatTotal(*mode));
    EXPECT_EQ(5, fBeatClock->MeasureLength());
    TurnSignature(*mode, -1);
    EXPECT_EQ("04", BeatTotal(*mode));
    EXPECT_EQ(4, Core::GetEngine()->GetTickClock()->GetBeatsPerMeasure());
}

// A stop ends the external notes it leaves sounding, and nothing queued before it goes out after.
TEST_F(PatternTransport, StopEndsTheExternalNotesItLeavesSounding)
{
    APatternModeController* mode = StartOnOneBar();
    ASSERT_NE(nullptr, mode);
    APattern& pattern = *mode->Pattern();
    pattern.SetQuantization(8, 0, false);
    for (const auto& [note, on, off] : {std::tuple<int, int32_t, int32_t>{50, 0, 300}, {52, 48, 360}})
    {
        ANoteEvent start(note, 1.0f, on, -1, 0, ANoteEvent::kNoDuration);
        ANoteEvent end(note, 0.0f, off, -1, 0, ANoteEvent::kNoDuration);
        pattern.Track(8).AddNoteEvent(start, false);
        pattern.Track(8).AddNoteEvent(end, false);
    }
    Post(Play);
    fMidi.ClearSent();
    PlayFor(400);
    EXPECT_EQ(2u, Notes().size());
    fMidi.ClearSent();
    WhileHostRenders([this] { Post(Stop); });
    std::vector<uint32_t> ended;
    for (const Note& note : Notes())
        ended.push_back(note.status << 8 | note.note);
    std::sort(ended.begin(), ended.end());
    EXPECT_EQ((std::vector<uint32_t>{0x8032, 0x8034}), ended);
    fMidi.ClearSent();
    PlayFor(3000);
    EXPECT_TRUE(Notes().empty());
}
