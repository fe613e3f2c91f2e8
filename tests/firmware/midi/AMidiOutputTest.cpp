// MIDI output over the in-memory MIDI system: streams and modes, sounding notes and flushes,
// the time-ordered queue, sent by the port timer's thread.

#include "MidiTestSupport.h"
#include "RealtimeCounter.h"

#include "firmware/midi/AMidiOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
using M = InMemoryMidiSystem;

class MidiOutputTest : public MidiTest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        fKeys = fMidi.AddDevice("Keys", true, false);
        fSynth = fMidi.AddDevice("Synth", false, true);
        fDrums = fMidi.AddDevice("Drums", false, true);
    }
    AMidiOutput& Output() { return *fOutput; }
    // Asks for the queue to be rendered, then lets the port timer's tick send it.
    void Render(int32_t lookAhead)
    {
        Output().QueueRender(lookAhead);
        fTimer.NotifyClients(0);
    }

    int fKeys = 0;
    int fSynth = 0;
    int fDrums = 0;
};

TEST_F(MidiOutputTest, OpensByNameAndReportsFailure)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(Output().Open(1, "none"), 1);
    EXPECT_FALSE(Output().IsOpen(1));
    EXPECT_EQ(Output().Open("Nothing"), -1);
    EXPECT_EQ(Output().Open(2, "Keys"), -1); // an input only
    EXPECT_EQ(Output().Open("default"), -1); // no default output
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Warning: midi output device \"Nothing\" unavailable.\n"), std::string::npos);

    EXPECT_EQ(Output().Open("Synth"), 0);
    EXPECT_EQ(Output().Open(2, "Drums"), 2);
    EXPECT_EQ(Output().Mode(0), AMidiOutput::kStreamModeOut);
    fMidi.SetDefaults(pmNoDevice, fSynth);
    EXPECT_EQ(Output().Open("default"), -1); // the device is open already
    const auto devices = Output().GetDeviceList();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_STREQ(devices[0]->name, "Synth");
}

TEST_F(MidiOutputTest, WritesOnlyToStreamsInModeOut)
{
    ASSERT_EQ(Output().Open("Synth"), 0);
    ASSERT_EQ(Output().Open("Drums"), 1);
    EXPECT_FALSE(Output().SetMode(2, AMidiOutput::kStreamModeThru));
    EXPECT_TRUE(Output().SetMode(1, AMidiOutput::kStreamModeThru));
    EXPECT_FALSE(Output().SendSimpleEvent(1, 0x90, 60, 100, 0));
    Output().SendNoteOnEvent(60, 100, 3, 42);
    Output().SendSimpleEvent(0x1B0, 0x107, 0x17F, 0); // bytes beyond eight bits are cut
    EXPECT_EQ(fMidi.SentTo(fSynth), (std::vector<uint32_t>{0x643C93, 0x7F07B0}));
    EXPECT_TRUE(fMidi.SentTo(fDrums).empty());
    EXPECT_EQ(fMidi.SentMessages().front().timestamp, 42);

    // Thru remembers nothing: back in mode out, a flush sends nothing there.
    EXPECT_TRUE(Output().SetMode(1, AMidiOutput::kStreamModeOut));
    fMidi.ClearSent();
    Output().Flush();
    EXPECT_EQ(fMidi.SentTo(fSynth), (std::vector<uint32_t>{M::Message(0x83, 60, 0)}));
    EXPECT_TRUE(fMidi.SentTo(fDrums).empty());
    fMidi.ClearSent();
    Output().Flush();
    EXPECT_TRUE(fMidi.SentMessages().empty());
}

TEST_F(MidiOutputTest, FlushEndsEverySoundingNote)
{
    ASSERT_EQ(Output().Open("Synth"), 0);
    Output().SendNoteOnEvent(64, 0, 0, 0); // velocity 0 still counts as sounding
    Output().SendNoteOnEvent(60, 90, 9, 0);
    Output().SendNoteOnEvent(60, 90, 1, 0);
    Output().SendNoteOnEvent(61, 90, 1, 0);
    Output().SendNoteOffEvent(61, 1, 0);
    fMidi.ClearSent();
    fMidi.SetTime(500);
    Output().Flush(0);
    EXPECT_EQ(fMidi.SentTo(fSynth),
              (std::vector<uint32_t>{M::Message(0x81, 60), M::Message(0x89, 60), M::Message(0x80, 64)}));
    EXPECT_EQ(fMidi.SentMessages().front().timestamp, 500);

    // A failed write is not remembered; a flush that cannot write keeps the notes.
    fMidi.FailWrites(true);
    Output().SendNoteOnEvent(70, 90, 0, 0);
    fMidi.FailWrites(false);
    Output().SendNoteOnEvent(71, 90, 0, 0);
    fMidi.ClearSent();
    fMidi.FailWrites(true);
    Output().Flush(0);
    fMidi.FailWrites(false);
    Output().Flush(0);
    EXPECT_EQ(fMidi.SentTo(fSynth), (std::vector<uint32_t>{M::Message(0x80, 71)}));

    // Closing a stream (also through mode off) flushes it first.
    Output().SendNoteOnEvent(72, 90, 0, 0);
    fMidi.ClearSent();
    EXPECT_TRUE(Output().SetMode(0, AMidiOutput::kStreamModeOff));
    EXPECT_FALSE(Output().IsOpen(0));
    EXPECT_FALSE(fMidi.IsOpen(fSynth));
    EXPECT_EQ(fMidi.SentTo(fSynth), (std::vector<uint32_t>{M::Message(0x80, 72)}));
}

TEST_F(MidiOutputTest, QueueSendsWhatFallsInsideTheLookAhead)
{
    ASSERT_EQ(Output().Open("Synth"), 0);
    fMidi.SetTime(1000);
    Output().QueueAddNoteOnEvent(62, 80, 0, 1010);
    Output().QueueAddNoteOffEvent(61, 64, 0, 1005);
    Output().QueueAddNoteOnEvent(61, 80, 0, 995);
    Render(10);
    const auto sent = fMidi.SentMessages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].message, M::Message(0x90, 61, 80));
    EXPECT_EQ(sent[0].timestamp, 995);
    EXPECT_EQ(sent[1].message, M::Message(0x80, 61, 64));
    EXPECT_EQ(sent[1].timestamp, 1005);
    fMidi.ClearSent();
    fMidi.SetTime(1001);
    Render(10);
    EXPECT_EQ(fMidi.SentTo(fSynth), (std::vector<uint32_t>{M::Message(0x90, 62, 80)}));

    // Clearing empties the queue and sends all notes off on the sixteen channels.
    Output().QueueAddNoteOnEvent(63, 80, 0, 5000);
    fMidi.ClearSent();
    Output().QueueClear();
    std::vector<uint32_t> allOff;
    for (uint32_t channel = 0; channel < 16; ++channel)
        allOff.push_back(M::Message(0xB0 | channel, 123, 0));
    EXPECT_EQ(fMidi.SentTo(fSynth), allOff);
    fMidi.SetTime(6000);
    fMidi.ClearSent();
    Render(10);
    EXPECT_TRUE(fMidi.SentMessages().empty());
    Output().SendAllNotesOff(5);
    EXPECT_EQ(fMidi.SentTo(fSynth), (std::vector<uint32_t>{M::Message(0xB5, 123, 0)}));
}

// Messages of one time leave in the order they were queued, however many wait: a legato
// repeat's note-off goes out before the next note-on of the same time (a synth given them the
// other way round cuts the new note at once). Queue sizes run across the sort's threshold.
TEST_F(MidiOutputTest, EqualTimesLeaveInTheOrderQueued)
{
    ASSERT_EQ(Output().Open("Synth"), 0);
    fMidi.SetTime(1000);
    for (int count : {2, 15, 16, 17, 33, 300, 2000})
    {
        fMidi.ClearSent();
        // (time, message) in queue order: legato pairs (off of one note, on of the next) at
        // a few times, queued out of time order.
        std::vector<std::pair<int32_t, uint32_t>> queued;
        for (int i = 0; i < count; ++i)
        {
            const int32_t time = 1001 + (i * 7) % 5;
            const uint32_t note = static_cast<uint32_t>(i / 2) % 128;
            const bool off = i % 2 == 0;
            queued.emplace_back(time, M::Message(off ? 0x81 : 0x91, note, off ? 64 : 100));
            if (off)
                Output().QueueAddNoteOffEvent(note, 64, 1, time);
            else
                Output().QueueAddNoteOnEvent(note, 100, 1, time);
        }
        std::stable_sort(queued.begin(), queued.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        Render(10);
        const auto sent = fMidi.SentMessages();
        ASSERT_EQ(sent.size(), queued.size()) << count;
        for (size_t i = 0; i < sent.size(); ++i)
        {
            EXPECT_EQ(sent[i].timestamp, queued[i].first) << count << " message " << i;
            EXPECT_EQ(sent[i].message, queued[i].second) << count << " message " << i;
        }
    }
}

// Nothing waits for a stream that is not open in mode out; what is late is not sent late in a
// burst; a note's on and off are queued together or not at all; a stop takes back what has not
// sounded and ends what has.
TEST_F(MidiOutputTest, TheQueueNeverBurstsNorLeavesANoteHanging)
{
    // Queued while no stream takes the output's messages: dropped, not kept for later.
    fMidi.SetTime(1000);
    Output().QueueAddNote(60, 100, 0, 1001, 1002);
    ASSERT_EQ(Output().Open("Synth"), 0);
    ASSERT_TRUE(Output().SetMode(0, AMidiOutput::kStreamModeThru));
    Output().QueueAddNote(61, 100, 0, 1001, 1002);
    ASSERT_TRUE(Output().SetMode(0, AMidiOutput::kStreamModeOut));
    Render(100);
    EXPECT_TRUE(fMidi.SentMessages().empty());

    // Messages go out at most the write-ahead before their time.
    Output().QueueAddNote(62, 100, 0, 1005, 1050);
    Render(100);
    EXPECT_EQ(fMidi.SentTo(fSynth), (std::vector<uint32_t>{M::Message(0x90, 62, 100)}));
    fMidi.ClearSent();
    fMidi.SetTime(1045);
    Render(100);
    EXPECT_EQ(fMidi.SentTo(fSynth), (std::vector<uint32_t>{M::Message(0x80, 62, 64)}));

    // Late beyond the tolerance: a note-on goes with its note-off, a sounding note's note-off
    // still goes, of a controller only its last value; what is late by less still goes.
    fMidi.ClearSent();
    fMidi.SetTime(2000);
    Output().SendNoteOnEvent(70, 100, 0, 1900);
    fMidi.ClearSent();
    Output().QueueAddNote(63, 100, 0, 1950, 1960);
    Output().QueueAddNoteOffEvent(70, 64, 0, 1970);
    Output().QueueAddSimpleEvent(0xB0, 1, 10, 1951);
    Output().QueueAddSimpleEvent(0xB0, 1, 20, 1952);
    Output().QueueAddSimpleEvent(0xB0, 7, 30, 1953);
    Output().QueueAddNote(64, 100, 0, 1995, 2001);
    Render(100);
    EXPECT_EQ(fMidi.SentTo(fSynth),
              (std::vector<uint32_t>{M::Message(0xB0, 1, 20), M::Message(0xB0, 7, 30), M::Message(0x80, 70, 64),
                                     M::Message(0x90, 64, 100), M::Message(0x80, 64, 64)}));

    // A full queue takes a note's pair whole or not at all.
    fMidi.ClearSent();
    fMidi.SetTime(3000);
    const int32_t before = Output().DroppedQueueEvents();
    for (int i = 0; i < AMidiOutput::kQueueCapacity; ++i)
        Output().QueueAddNoteOnEvent(i % 128, 1, 1, 9000);
    fTimer.NotifyClients(0);
    Output().QueueAddNote(65, 100, 0, 3001, 3002);
    EXPECT_EQ(before + 2, Output().DroppedQueueEvents());
    Output().QueueCancel();
    EXPECT_TRUE(fMidi.SentMessages().empty());

    // A stop: what has not sounded is taken back; the note-offs of the notes that sound go,
    // never stamped before their note-ons (a stream takes its messages in time order).
    Output().QueueAddNote(66, 100, 0, 3005, 3500);
    Output().QueueAddNote(67, 100, 0, 3008, 3600);
    Output().QueueAddNote(68, 100, 0, 3050, 3060);
    Render(100);
    ASSERT_EQ(fMidi.SentTo(fSynth), (std::vector<uint32_t>{M::Message(0x90, 66, 100), M::Message(0x90, 67, 100)}));
    fMidi.ClearSent();
    fMidi.SetTime(3001);
    Output().QueueCancel();
    const auto ended = fMidi.SentMessages();
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[0].message, M::Message(0x80, 66, 64));
    EXPECT_EQ(ended[1].message, M::Message(0x80, 67, 64));
    EXPECT_EQ(ended[0].timestamp, 3008);
    fMidi.ClearSent();
    fMidi.SetTime(4000);
    Render(100);
    Output().Flush();
    EXPECT_TRUE(fMidi.SentMessages().empty());

    // Closing the last stream in mode out empties the queue.
    Output().QueueAddNote(69, 100, 0, 4001, 4002);
    Output().Close(0);
    ASSERT_EQ(Output().Open("Synth"), 0);
    fMidi.ClearSent();
    Render(100);
    EXPECT_TRUE(fMidi.SentMessages().empty());
}

// The audio thread queues and renders while other threads send and flush: every message goes
// out whole, and the queue keeps what it cannot render at once.
TEST_F(MidiOutputTest, ThreadsShareTheStreams)
{
    ASSERT_EQ(Output().Open("Synth"), 0);
    fMidi.SetTime(0);
    std::atomic<bool> go{false};
    std::thread audio([&] {
        while (!go.load())
            std::this_thread::yield();
        for (int i = 0; i < 500; ++i)
        {
            Output().QueueAddNoteOnEvent(i % 128, 100, 1, 0);
            Output().QueueRender(10);
        }
    });
    std::thread clock([&] {
        while (!go.load())
            std::this_thread::yield();
        for (int i = 0; i < 500; ++i)
            Output().SendSimpleEvent(0xF8, 0, 0, i);
    });
    go = true;
    for (int i = 0; i < 100; ++i)
    {
        Output().Flush();
        fTimer.NotifyClients(i);
    }
    audio.join();
    clock.join();
    Render(10);
    int notes = 0;
    int clocks = 0;
    for (const auto& sent : fMidi.SentMessages())
    {
        if (sent.message == 0xF8)
            ++clocks;
        else if ((sent.message & 0xFF) == 0x91)
            ++notes;
    }
    EXPECT_EQ(clocks, 500);
    EXPECT_EQ(notes, 500);
}

// The audio thread only queues and asks: no device write, no wait, no allocation there. The
// port timer's thread sends, each message with its own time.
TEST_F(MidiOutputTest, TheAudioThreadHandsTheQueueToThePortTimer)
{
    ASSERT_EQ(Output().Open("Synth"), 0);
    fMidi.SetTime(2000);
    fMidi.ClearSent();
    TestSupport::RealtimeCounter::Reset();
    {
        TestSupport::RealtimeCounter::AudioThreadMark audioThread;
        Output().QueueAddNoteOnEvent(60, 100, 2, 2003);
        Output().QueueAddNoteOffEvent(60, 64, 2, 2008);
        Output().QueueAddNoteOnEvent(62, 100, 2, 2030);
        Output().QueueRender(10);
    }
    const TestSupport::RealtimeCounts counts = TestSupport::RealtimeCounter::Counts();
    EXPECT_EQ(0u, counts.allocations);
    EXPECT_EQ(0u, counts.frees);
    EXPECT_EQ(0u, counts.lockWaits);
    EXPECT_TRUE(fMidi.SentMessages().empty());

    // Rendering again with a shorter look-ahead does not take back what was asked for.
    fMidi.SetTime(2001);
    Output().QueueRender(1);
    fTimer.NotifyClients(1);
    const auto sent = fMidi.SentMessages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].message, M::Message(0x92, 60, 100));
    EXPECT_EQ(sent[0].timestamp, 2003);
    EXPECT_EQ(sent[1].message, M::Message(0x82, 60, 64));
    EXPECT_EQ(sent[1].timestamp, 2008);

    // A clear forgets the limit: a note queued later waits for its own render.
    Output().QueueClear();
    fMidi.ClearSent();
    Output().QueueAddNoteOnEvent(64, 100, 2, 2004);
    fTimer.NotifyClients(2);
    EXPECT_TRUE(fMidi.SentMessages().empty());
    Render(10);
    EXPECT_EQ(fMidi.SentTo(fSynth), (std::vector<uint32_t>{M::Message(0x92, 64, 100)}));
}
}
