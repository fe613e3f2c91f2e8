#pragma once

#include "EngineFixture.h"
#include "InMemoryMidiSystem.h"
#include "ManualPortTimer.h"

#include "firmware/core/events/AFirmwareEvent.h"
#include "firmware/core/events/AFirmwareEventHandler.h"
#include "firmware/lcd/screens/AScreen.h"
#include "firmware/midi/ABeatClock.h"
#include "firmware/midi/AMidiOutput.h"
#include "firmware/modes/system/ASystemSettings.h"

#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace MidiTest
{
    // One firmware event as a test sees it: its type, whether it came the realtime path, its
    // modifiers and time, and its payload as text ("" for none).
    struct Recorded
    {
        FirmwareEventType type;
        bool realtime;
        uint32_t modifiers;
        uint32_t when;
        std::string data;

        bool operator==(const Recorded& other) const
        {
            return type == other.type && realtime == other.realtime && modifiers == other.modifiers &&
                   when == other.when && data == other.data;
        }
    };
    std::ostream& operator<<(std::ostream& stream, const Recorded& recorded);

    // A queued event with no payload, no modifiers and time 0; and the same on the realtime path.
    Recorded Queued(FirmwareEventType type, const std::string& data = "", uint32_t modifiers = 0, uint32_t when = 0);
    Recorded Realtime(FirmwareEventType type, const std::string& data = "", uint32_t modifiers = 0);

    // The payload of an event as text: MIDI data "s=<status> <data1> <data2> ch=<channel>", pads
    // "pad=<pad> v=<velocity>", data steps "<position>/<delta>", floats and float messages as
    // the number, integers as the number, effect buses by name.
    std::string Describe(const AFirmwareEvent& event);

    // Sits on the firmware's screen stack, takes every realtime event, and reads the firmware's
    // queue: records both in arrival order and frees their payloads.
    class EventLog : public AFirmwareEventHandler
    {
    public:
        EventLog();
        ~EventLog() override;

        bool HandleEvent(const AFirmwareEvent& event) override;
        bool HandleRealtimeEvent(const AFirmwareEvent& event) override;

        // Moves the queued events into the log, then returns it and empties it.
        std::vector<Recorded> Take();

    private:
        class Screen : public AScreen
        {
        public:
            void Display(ADisplay&) override {}
        };

        void Add(const AFirmwareEvent& event, bool realtime);

        Screen fScreen;
        std::mutex fMutex;
        std::vector<Recorded> fLog;
    };

    // An engine driven by hand (no audio device), a manual port timer, the firmware's beat
    // clock, system settings and MIDI output, an in-memory MIDI system and an event log. Not in
    // plug-in mode. The beat clock's class-wide values are back at 96 PPQ, 4/4.
    class Fixture : public EngineTest::HostDrivenEngine
    {
    protected:
        void SetUp() override;
        void TearDown() override;
        // Sends everything queued on the MIDI output as its time comes: the clock walks on from
        // now in steps shorter than the output's write-ahead, over `span` ms, and is set back.
        void SendAllQueued(int32_t span = 5000);

        InMemoryMidiSystem fMidi;
        ManualPortTimer fTimer;
        ASystemSettings fSettings;
        std::unique_ptr<ABeatClock> fBeatClock;
        std::unique_ptr<AMidiOutput> fOutput;
        std::unique_ptr<EventLog> fEvents;
    };
}
