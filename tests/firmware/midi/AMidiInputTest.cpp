// MIDI input over the in-memory MIDI system: opening by name, polling, conversion and delivery,
// System Exclusive machine control, consumers and read errors.

#include "MidiTestSupport.h"

#include "MessageCounter.h"
#include "engine/core/facade/Core.h"
#include "base/messages/ABroadcaster.h"
#include "firmware/core/firmware/AFirmware.h"
#include "base/messages/AFloatMessage.h"
#include "firmware/midi/AMidiInput.h"
#include "firmware/midi/AMidiInputConsumer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using MidiTest::Queued;
using MidiTest::Realtime;
using MidiTest::Recorded;
using M = InMemoryMidiSystem;

// Records the raw messages it is offered.
class RawConsumer : public AMidiInputConsumer
{
public:
    // Copies each offered message word as it comes, so the tests can compare raw words and count
    // deliveries per consumer.
    void HandleMidiEvent(const PmEvent* event) override { fMessages.push_back(static_cast<uint32_t>(event->message)); }
    std::vector<uint32_t> fMessages;
};

// Two input-only devices allow merging across streams. The output-only device shows that inputs
// never open it. A fresh input is installed for each test.
class MidiInputTest : public MidiTest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        fKeys = fMidi.AddDevice("Keys", true, false);
        fPads = fMidi.AddDevice("Pads", true, false);
        fSynth = fMidi.AddDevice("Synth", false, true);
        fInput = std::make_unique<AMidiInput>();
        AMidiInput::Install(fInput.get());
    }
    void TearDown() override
    {
        // The input is uninstalled before it is destroyed, so the installed pointer never refers
        // to a freed object.
        AMidiInput::Install(nullptr);
        fInput.reset();
        Fixture::TearDown();
    }
    // One port-timer tick.
    void Poll() { fTimer.NotifyClients(++fNow); }

    std::unique_ptr<AMidiInput> fInput;
    int fKeys = 0;
    int fPads = 0;
    int fSynth = 0;
    int fNow = 0;
};

// Opening "none" answers 1 yet opens nothing, and the input joins the port timer's clients only
// once a real stream is open. It leaves again when Close shuts the last one.
TEST_F(MidiInputTest, OpensDevicesByNameIntoSlots)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(fInput->Open("none"), 1);
    EXPECT_EQ(fInput->OpenCount(), 0);
    EXPECT_FALSE(fTimer.HasTimerClient(fInput.get()));
    // A name no input device has fails, and so does an output-only device.
    EXPECT_EQ(fInput->Open(2, "Nothing"), -1);
    EXPECT_EQ(fInput->Open("Synth"), -1);
    // No default input: "default" opens nothing.
    EXPECT_EQ(fInput->Open("default"), -1);
    EXPECT_FALSE(fTimer.HasTimerClient(fInput.get()));

    // Without a slot, Open takes the first empty one: Keys gets 0 and Pads gets 1.
    EXPECT_EQ(fInput->Open("Keys"), 0);
    EXPECT_EQ(fInput->Open("Pads"), 1);
    EXPECT_TRUE(fTimer.HasTimerClient(fInput.get()));
    EXPECT_EQ(fMidi.FilterOf(fKeys), 0x4202);
    // The device of slot 1 again, into slot 3: slot 1 closes first.
    EXPECT_EQ(fInput->Open(3, "Pads"), 3);
    EXPECT_FALSE(fInput->IsOpen(1));
    EXPECT_TRUE(fInput->IsOpen(3));
    EXPECT_EQ(fInput->OpenCount(), 2);
    // Close with no argument shuts every open stream.
    fInput->Close();
    EXPECT_EQ(fInput->OpenCount(), 0);
    EXPECT_FALSE(fTimer.HasTimerClient(fInput.get()));
    // The log is checked after all the opens: the warning quotes the missing name, and the open
    // and close lines give stream numbers.
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Warning: selected midi input device \"Nothing\" unavailable."), std::string::npos);
    EXPECT_NE(out.find("Opening MIDI input stream 0 from Keys deviceId 0"), std::string::npos);
    EXPECT_NE(out.find("Closing MIDI stream 1"), std::string::npos);

    // Only input devices are listed, so Synth is absent and Pads comes second.
    const auto devices = fInput->GetDeviceList();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_STREQ(devices[1]->name, "Pads");

    // Four streams at most.
    for (int i = 0; i < 3; ++i)
        fMidi.AddDevice("More" + std::to_string(i), true, false);
    testing::internal::CaptureStdout();
    for (const char* name : {"Keys", "Pads", "More0", "More1"})
        EXPECT_NE(fInput->Open(name), -1) << name;
    // With all four slots taken, no empty index is found and a fifth open fails.
    EXPECT_EQ(fInput->FirstEmptyInputStreamIndex(), -1);
    EXPECT_EQ(fInput->Open("More2"), -1);
    fInput->Close();
    testing::internal::GetCapturedStdout();
}

TEST_F(MidiInputTest, ChannelMessagesBecomeFirmwareEvents)
{
    testing::internal::CaptureStdout();
    ASSERT_EQ(fInput->Open("Keys"), 0);
    testing::internal::GetCapturedStdout();
    // The channel is the status's low nibble, so 0x8F gives ch=15. A note-on with velocity 0 (0x93
    // 61 0) arrives as a NoteOff. Notes go both realtime and queued, pitch wheel goes realtime
    // only, and the other channel messages are queued only. Controllers 1, 6, 38 and 98, the
    // system messages and the stray data word give no event.
    const struct
    {
        uint32_t message;
        std::vector<Recorded> events;
    } cases[] = {
        {M::Message(0x90, 60, 100),
         {Realtime(NoteOn, "s=0x90 60 100 ch=0"), Queued(NoteOn, "s=0x90 60 100 ch=0")}},
        {M::Message(0x93, 61, 0), {Realtime(NoteOff, "s=0x93 61 0 ch=3"), Queued(NoteOff, "s=0x93 61 0 ch=3")}},
        {M::Message(0x8F, 62, 64), {Realtime(NoteOff, "s=0x8f 62 64 ch=15"), Queued(NoteOff, "s=0x8f 62 64 ch=15")}},
        {M::Message(0xA1, 60, 5), {Queued(PolyAftertouch, "s=0xa1 60 5 ch=1")}},
        {M::Message(0xB0, 7, 99), {Queued(ControlChange, "s=0xb0 7 99 ch=0")}},
        {M::Message(0xB0, 1, 99), {}},
        {M::Message(0xB2, 6, 99), {}},
        {M::Message(0xB0, 38, 99), {}},
        {M::Message(0xB0, 98, 99), {}},
        {M::Message(0xB0, 123, 0), {Queued(ControlChange, "s=0xb0 123 0 ch=0")}},
        {M::Message(0xB0, 121, 0), {Queued(ControlChange, "s=0xb0 121 0 ch=0")}},
        {M::Message(0xC4, 12), {Queued(ProgramChange, "s=0xc4 12 0 ch=4")}},
        {M::Message(0xD0, 33), {Queued(ChannelPressure, "s=0xd0 33 0 ch=0")}},
        {M::Message(0xE0, 0x00, 0x40), {Realtime(PitchWheel, "s=0xe0 0 64 ch=0")}},
        {M::Message(0xF8), {}},
        {M::Message(0xFA), {}},
        {M::Message(0xF2, 4, 0), {}},
        {M::Message(0x12, 0x34), {}}, // a stray data word
    };
    for (const auto& c : cases)
    {
        // Each message is fed with stamp 7 and read by one tick, so each Take holds exactly that
        // message's events.
        fMidi.Feed(fKeys, c.message, 7);
        Poll();
        EXPECT_EQ(fEvents->Take(), c.events) << std::hex << c.message;
    }
}

TEST_F(MidiInputTest, FilteredAndMaskedMessagesNeverArrive)
{
    testing::internal::CaptureStdout();
    ASSERT_EQ(fInput->Open("Keys"), 0);
    testing::internal::GetCapturedStdout();
    TestSupport::MessageCounter activity(kMsgMidiInputActivity);
    RawConsumer consumer;
    fInput->AddConsumer(&consumer);

    // Active sensing, tick and time code quarter frames are filtered out.
    for (uint32_t status : {0xFEu, 0xF9u, 0xF1u})
        fMidi.Feed(fKeys, M::Message(status, 1));
    // The filtered messages reach neither the consumer nor the activity counter.
    Poll();
    EXPECT_TRUE(consumer.fMessages.empty());
    EXPECT_EQ(activity.fCount.load(), 0);

    // SetChannel counts from 1: channel 10 is mask bit 9, 0x200. So the 0x90 note is masked out at
    // the device and only the 0x99 note arrives, counted once as activity.
    fInput->SetChannel(10);
    EXPECT_EQ(fMidi.ChannelMaskOf(fKeys), 0x200);
    fMidi.Feed(fKeys, M::Message(0x90, 60, 1));
    fMidi.Feed(fKeys, M::Message(0x99, 36, 1));
    Poll();
    EXPECT_EQ(fEvents->Take(), (std::vector<Recorded>{Realtime(NoteOn, "s=0x99 36 1 ch=9"), Queued(NoteOn, "s=0x99 36 1 ch=9")}));
    EXPECT_EQ(activity.fCount.load(), 1);

    // A stream opened later takes the channel too; 0 passes all.
    testing::internal::CaptureStdout();
    ASSERT_EQ(fInput->Open("Pads"), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(fMidi.ChannelMaskOf(fPads), 0x200);
    // Channel 0 sets the mask of every open stream to all sixteen channels, 0xFFFF.
    fInput->SetChannel(0);
    EXPECT_EQ(fMidi.ChannelMaskOf(fKeys), 0xFFFF);
    EXPECT_EQ(fMidi.ChannelMaskOf(fPads), 0xFFFF);
    fInput->RemoveConsumer(&consumer);
}

TEST_F(MidiInputTest, TransposesNotesByTheRootNote)
{
    testing::internal::CaptureStdout();
    ASSERT_EQ(fInput->Open("Keys"), 0);
    testing::internal::GetCapturedStdout();
    // With root 36 and transposing on, note 36 comes out as 0. The note-off at 35, below the root,
    // gives no event.
    fSettings.SetMidiRootNote(36);
    fSettings.SetMidiInputShouldTranspose(false);
    fMidi.Feed(fKeys, M::Message(0x90, 36, 90));
    fMidi.Feed(fKeys, M::Message(0x90, 35, 90));
    Poll();
    // Transposing off: nothing is shifted. (The log gets the realtime deliveries first.)
    EXPECT_EQ(fEvents->Take(), (std::vector<Recorded>{Realtime(NoteOn, "s=0x90 36 90 ch=0"), Realtime(NoteOn, "s=0x90 35 90 ch=0"),
                                                      Queued(NoteOn, "s=0x90 36 90 ch=0"), Queued(NoteOn, "s=0x90 35 90 ch=0")}));
    fSettings.SetMidiInputShouldTranspose(true);
    fMidi.Feed(fKeys, M::Message(0x90, 36, 90));
    fMidi.Feed(fKeys, M::Message(0x80, 35, 0));
    Poll();
    EXPECT_EQ(fEvents->Take(), (std::vector<Recorded>{Realtime(NoteOn, "s=0x90 0 90 ch=0"), Queued(NoteOn, "s=0x90 0 90 ch=0")}));
}

TEST_F(MidiInputTest, StreamsAreMergedInTimeOrderAfterSysEx)
{
    testing::internal::CaptureStdout();
    ASSERT_EQ(fInput->Open("Keys"), 0);
    ASSERT_EQ(fInput->Open("Pads"), 1);
    testing::internal::GetCapturedStdout();
    RawConsumer consumer;
    fInput->AddConsumer(&consumer);
    // The stamps run 30, 10 and 20 across two devices, yet the program changes come out 10, 20,
    // 30.
    fMidi.Feed(fKeys, M::Message(0xC0, 1), 30);
    fMidi.Feed(fKeys, M::Message(0xC0, 3), 10);
    fMidi.Feed(fPads, M::Message(0xC0, 2), 20);
    // Machine control split over words, with a clock byte between them.
    fMidi.Feed(fPads, 0x067F7FF0, 25);
    fMidi.Feed(fPads, M::Message(0xF8), 26);
    fMidi.Feed(fPads, 0x0000F702, 27);
    Poll();
    // Play is recorded first although its words are stamped 25 to 27, after two of the program
    // changes.
    EXPECT_EQ(fEvents->Take(), (std::vector<Recorded>{Queued(::Play), Queued(ProgramChange, "s=0xc0 3 0 ch=0"),
                                                      Queued(ProgramChange, "s=0xc0 2 0 ch=0"),
                                                      Queued(ProgramChange, "s=0xc0 1 0 ch=0")}));
    // The consumers saw the clock but no word of the System Exclusive message.
    EXPECT_EQ(consumer.fMessages, (std::vector<uint32_t>{M::Message(0xC0, 3), M::Message(0xC0, 2), M::Message(0xF8),
                                                         M::Message(0xC0, 1)}));
    fInput->RemoveConsumer(&consumer);
}

TEST_F(MidiInputTest, BrokenSysExMessagesAreDropped)
{
    testing::internal::CaptureStdout();
    ASSERT_EQ(fInput->Open("Keys"), 0);
    // A start inside an unfinished message abandons it.
    fMidi.FeedSysEx(fKeys, {0xF0, 0x7F, 0x00, 0x06});
    // The first unfinished message is abandoned, and only the complete one yields Stop.
    fMidi.FeedSysEx(fKeys, {0xF0, 0x7F, 0x00, 0x06, 0x01, 0xF7});
    Poll();
    EXPECT_EQ(fEvents->Take(), (std::vector<Recorded>{Queued(::Stop)}));
    // A message that never ends is dropped once it is too long; input then goes on.
    std::vector<uint8_t> endless = {0xF0, 0x7F, 0x00, 0x06};
    // Three times the maximum in data bytes, with no end byte.
    endless.resize(ASysExBuffer::kMaxBytes * 3, 0x01);
    fMidi.FeedSysEx(fKeys, endless);
    // Enough ticks to read the whole endless message.
    for (int i = 0; i < 100; ++i)
        Poll();
    // The end byte closes the dropped message and gives no event, while the program change after
    // it is delivered.
    fMidi.FeedSysEx(fKeys, {0x02, 0xF7});
    fMidi.Feed(fKeys, M::Message(0xC0, 9));
    Poll();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(fEvents->Take(), (std::vector<Recorded>{Queued(ProgramChange, "s=0xc0 9 0 ch=0")}));
    EXPECT_NE(out.find("Aborting incomplete MIDI SysEx message due to receiving the start of a new one."), std::string::npos);
    EXPECT_NE(out.find("Dropping MIDI SysEx message longer than 1024 bytes."), std::string::npos);
}

TEST_F(MidiInputTest, ReadErrorsNeverLeaveThePoll)
{
    testing::internal::CaptureStdout();
    ASSERT_EQ(fInput->Open("Keys"), 0);
    ASSERT_EQ(fInput->Open("Pads"), 1);
    // Overflow and an unplugged device cost that read only.
    fMidi.FailNextRead(fKeys, pmBufferOverflow);
    fMidi.FailNextRead(fPads, pmInvalidDeviceId);
    Poll();
    // Both streams stay open after these two errors.
    EXPECT_TRUE(fInput->IsOpen(0));
    EXPECT_TRUE(fInput->IsOpen(1));
    // Any other error is reported and that stream is closed; the other goes on.
    fMidi.FailNextRead(fKeys, pmInternalError);
    EXPECT_NO_THROW(Poll());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Internal PortMidi Error Midi systems."), std::string::npos);
    EXPECT_FALSE(fInput->IsOpen(0));
    // The Pads stream still delivers after Keys was closed.
    fMidi.Feed(fPads, M::Message(0xC0, 5));
    Poll();
    EXPECT_EQ(fEvents->Take().size(), 1u);
}

TEST_F(MidiInputTest, ConsumersAndTempo)
{
    testing::internal::CaptureStdout();
    ASSERT_EQ(fInput->Open("Keys"), 0);
    testing::internal::GetCapturedStdout();
    {
        RawConsumer first;
        auto second = std::make_unique<RawConsumer>();
        fInput->AddConsumer(&first);
        fInput->AddConsumer(second.get());
        // A null consumer is accepted, and the next tick still reaches the two real consumers.
        fInput->AddConsumer(nullptr);
        // Controller 98 gives no firmware event, but each consumer still gets its raw word.
        fMidi.Feed(fKeys, M::Message(0xB0, 98, 21));
        Poll();
        EXPECT_EQ(first.fMessages.size(), 1u);
        EXPECT_EQ(second->fMessages.size(), 1u);
        // A consumer that goes takes itself off.
        second.reset();
        fMidi.Feed(fKeys, M::Message(0xFC));
        Poll();
        // The first consumer got the second message, and the destroyed one was not called.
        EXPECT_EQ(first.fMessages.size(), 2u);
    }
    // Once the first consumer is out of scope, a tick runs with no consumers left.
    fMidi.Feed(fKeys, M::Message(0xFC));
    Poll();

    // A tempo broadcast carrying 133 sets the core's tempo to 133.
    ABroadcaster::BroadcastMessage(kMsgTempo, AEnvelope(new AFloatMessage(133.0f)));
    EXPECT_FLOAT_EQ(Core::Bpm(), 133.0f);
    // With nothing open a tick does nothing and broadcasts nothing.
    fInput->Close();
    TestSupport::MessageCounter activity(kMsgMidiInputActivity);
    // ReadEvents called directly, with nothing open, broadcasts no activity.
    fInput->ReadEvents();
    EXPECT_EQ(activity.fCount.load(), 0);
}

TEST_F(MidiInputTest, SetupChangeReopensThePorts)
{
    testing::internal::CaptureStdout();
    // The settings name Pads and Synth, while Keys is opened by hand, so the reopen shows which
    // names it follows.
    fSettings.SetMidiInputDeviceName("Pads");
    fSettings.SetMidiOutputDeviceName("Synth");
    ASSERT_EQ(fInput->Open("Keys"), 0);
    TestSupport::MessageCounter changed(kMsgMidiSetupChanged);
    // Three notifications give a single setup-changed broadcast and a single termination of the
    // MIDI system. Afterwards Keys is closed, and the devices the settings name are open.
    portMidiNotificationCallback(0);
    portMidiNotificationCallback(2);
    portMidiNotificationCallback(7);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(changed.fCount.load(), 1);
    EXPECT_EQ(fMidi.Terminations(), 1);
    EXPECT_FALSE(fMidi.IsOpen(fKeys));
    EXPECT_TRUE(fMidi.IsOpen(fPads));
    EXPECT_TRUE(fMidi.IsOpen(fSynth));
    EXPECT_NE(out.find("The midi setup has changed\n"), std::string::npos);
    EXPECT_NE(out.find("A midi device was added\n"), std::string::npos);
}
}
