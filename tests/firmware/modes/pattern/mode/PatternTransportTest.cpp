// Pattern mode's transport with MIDI output: the realtime messages PLAY, STOP and the seeks
// send, and the tempo tapped on the TEMPO key, on a millisecond clock set by hand.

#include "PatternModeTestSupport.h"

#include "InMemoryMidiSystem.h"
#include "ManualPortTimer.h"

#include "firmware/midi/AMidiOutput.h"
#include "firmware/modes/system/ASystemSettings.h"

#include <functional>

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
