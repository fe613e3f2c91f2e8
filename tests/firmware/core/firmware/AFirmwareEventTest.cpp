/*
 * Tests AFirmwareEvent, a value type holding a type, a data word, a time, an extra pointer and a
 * modifier bit set. The tests cover field storage and copying, modifier queries and their text,
 * type names, reading a data word as a signed 32-bit identifier, and which event types own and
 * free their payload. Copies share the same payload pointer and never free it; only the static
 * DeallocateData frees a payload, and only for types where OwnsPayload says the event owns it.
 * APadSampleChange's defaults, copying and assignment are checked at the end.
 */
#include "firmware/core/events/AFirmwareEvent.h"

#include "base/files/AFileMessage.h"
#include "base/messages/AFloatMessage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace
{
    // Reset by each test that counts destructions.
    std::atomic<int> gDestroyed{0};

    // A file message that counts its destructions.
    class CountingFileMessage : public AFileMessage
    {
    public:
        CountingFileMessage() : AFileMessage(AHardwareFile()) {}
        ~CountingFileMessage() override { ++gDestroyed; }
    };

    // Builds a Play event that carries nothing but the given modifiers.
    AFirmwareEvent EventWith(FirmwareEventModifiers modifiers)
    {
        return AFirmwareEvent(Play, nullptr, 0, nullptr, modifiers);
    }
}

TEST(AFirmwareEventTest, KeepsItsFiveFields)
{
    int extra = 0;
    const AFirmwareEvent event(Track, AFirmwareEvent::IntData(7), 42, &extra, kEditButtonPressed);
    EXPECT_EQ(Track, event.Type());
    EXPECT_EQ(7, event.DataValue());
    EXPECT_EQ(42u, event.When());
    EXPECT_EQ(&extra, event.Extra());
    EXPECT_EQ(kEditButtonPressed, event.Modifiers());

    // The copy is independent: changing its data leaves the original's value at 7.
    AFirmwareEvent copy = event;
    copy.SetEventData(AFirmwareEvent::IntData(-1));
    EXPECT_EQ(-1, copy.IntValue());
    EXPECT_EQ(7, event.DataValue());
}

TEST(AFirmwareEventTest, HasModifierTable)
{
    struct Case
    {
        FirmwareEventModifiers held;
        FirmwareEventModifiers asked;
        bool expected;
    };
    // kAnyModifier matches any held bit, including the top bit 0x80000000. Any other mask matches
    // when at least one of its bits is held. Pad n is bit 12+n: the mask 0x1fff000 spans bits 12
    // to 24, and 0x1000000 is pad 12. That puts PadModifier(13) outside the mask.
    const Case cases[] = {
        {0, kAnyModifier, false},
        {kShiftKeyPressed, kAnyModifier, true},
        {PadModifier(12), kAnyModifier, true},
        {0x80000000u, kAnyModifier, true},
        {kEditButtonPressed, kEditButtonPressed, true},
        {kEditButtonPressed, kMuteButtonPressed | kSoloButtonPressed, false},
        {kSoloButtonPressed, kMuteButtonPressed | kSoloButtonPressed, true},
        {PadModifier(0), AFirmwareEvent::AnyPadModifierMask(), true},
        {PadModifier(12), AFirmwareEvent::AnyPadModifierMask(), true},
        {kDataDialRotation, AFirmwareEvent::AnyPadModifierMask(), false},
        {PadModifier(13), AFirmwareEvent::AnyPadModifierMask(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, EventWith(c.held).HasModifier(c.asked)) << std::hex << c.held << " " << c.asked;
    EXPECT_EQ(0x1fff000u, AFirmwareEvent::AnyPadModifierMask());
}

TEST(AFirmwareEventTest, ModifiersString)
{
    // No modifiers give an empty string. Each set flag adds " + name", and in these cases the
    // named flags come before the pad.
    EXPECT_EQ("", EventWith(0).ModifiersString());
    EXPECT_EQ(" + cursor dial pressed + pad 0", EventWith(kCursorDialPressed | PadModifier(0)).ModifiersString());
    EXPECT_EQ(" + pad 12", EventWith(0x1000000).ModifiersString());
    EXPECT_EQ(" + edit button pressed + pad 3", EventWith(kEditButtonPressed | PadModifier(3)).ModifiersString());
    EXPECT_EQ(" + rolling note + data dial rotation", EventWith(kRollingNote | kDataDialRotation).ModifiersString());
}

TEST(AFirmwareEventTest, TypeString)
{
    // Each of these values gives the same fallback text.
    const int32_t unknown[] = {-1, 92, 93, 94, 1000};
    for (int32_t type : unknown)
        EXPECT_STREQ("unknown event type", AFirmwareEvent::TypeString(type)) << type;
    EXPECT_STREQ("KitDataLoadComplete", AFirmwareEvent::TypeString(80));
    EXPECT_STREQ("TimedWaitComplete", AFirmwareEvent::TypeString(32));
    EXPECT_STREQ("Play", AFirmwareEvent(Play, nullptr, 0, nullptr, 0).TypeString());
    // The static and member forms agree, and NoEventType falls back to the unknown text.
    EXPECT_STREQ("RestoreState", AFirmwareEvent::TypeString(RestoreState));
    EXPECT_STREQ("unknown event type", AFirmwareEvent(NoEventType, nullptr, 0, nullptr, 0).TypeString());
}

TEST(AFirmwareEventTest, WidgetIdentifierReadsAsSigned32Bits)
{
    // The no-identifier value, whether stored sign-extended or as its 32-bit pattern.
    const AFirmwareEvent a(MouseDown, AFirmwareEvent::IntData(int32_t(0xEFFFFFFF)), 0, nullptr, 0);
    // b holds the pattern zero-extended when intptr_t is 64 bits wide; IntValue must read the low
    // 32 bits as signed for a and b to match.
    const AFirmwareEvent b(MouseDown, AFirmwareEvent::IntData(intptr_t(0xEFFFFFFFu)), 0, nullptr, 0);
    EXPECT_LT(a.IntValue(), 0);
    EXPECT_EQ(a.IntValue(), b.IntValue());
}

TEST(AFirmwareEventTest, DeallocateDataByType)
{
    // Message payloads are destroyed through their virtual destructor, once.
    gDestroyed = 0;
    AFirmwareEvent::DeallocateData(AFirmwareEvent(ChangeFile, new CountingFileMessage, 0, nullptr, 0));
    EXPECT_EQ(1, gDestroyed.load());
    // A null message payload is skipped, so the count stays at 1.
    AFirmwareEvent::DeallocateData(AFirmwareEvent(ChangeFile, nullptr, 0, nullptr, 0));
    EXPECT_EQ(1, gDestroyed.load());
    AFirmwareEvent::DeallocateData(AFirmwareEvent(ExternalTempo, new AFloatMessage(120.0f), 0, nullptr, 0));
    AFirmwareEvent::DeallocateData(AFirmwareEvent(ChangePadSample, new APadSampleChange(2, AHardwareFile()), 0, nullptr, 0));

    // Plain blocks (a leak or a bad free shows in the sanitizer build).
    AFirmwareEvent::DeallocateData(AFirmwareEvent(PadPress, new PadInfo{3, 100}, 0, nullptr, 0));
    // These types own plain blocks, which are freed without any counting destructor.
    AFirmwareEvent::DeallocateData(AFirmwareEvent(DataStep, new DataInfo(0.0f, 1.0f), 0, nullptr, 0));
    AFirmwareEvent::DeallocateData(AFirmwareEvent(MasterVolume, new float(0.5f), 0, nullptr, 0));
    AFirmwareEvent::DeallocateData(AFirmwareEvent(Cursor, nullptr, 0, nullptr, 0));

    // Integers and borrowed strings are left alone.
    static const char kBus[] = "delay";
    const FirmwareEventType kept[] = {FunctionButton, Track, KeyPress, MouseDown, CursorStep};
    for (FirmwareEventType type : kept)
    {
        // These types do not own their data, so DeallocateData must not treat the integer 5 as a
        // pointer.
        EXPECT_FALSE(AFirmwareEvent::OwnsPayload(type));
        AFirmwareEvent::DeallocateData(AFirmwareEvent(type, AFirmwareEvent::IntData(5), 0, nullptr, 0));
    }
    // The string is static storage; the check below shows it is still intact after DeallocateData.
    AFirmwareEvent::DeallocateData(AFirmwareEvent(EffectMode, kBus, 0, nullptr, 0));
    EXPECT_STREQ("delay", kBus);
    EXPECT_TRUE(AFirmwareEvent::OwnsPayload(NoteOn));
    EXPECT_TRUE(AFirmwareEvent::OwnsPayload(TrackQAmp));
    EXPECT_TRUE(AFirmwareEvent::OwnsPayload(SeekToTick));
    EXPECT_FALSE(AFirmwareEvent::OwnsPayload(Play));
}

// Copy construction and assignment both keep the same pointer, and destroying all three events
// frees nothing. The unique_ptr deletes the payload only after the count has been checked.
TEST(AFirmwareEventTest, CopiesNeverTouchThePayload)
{
    gDestroyed = 0;
    std::unique_ptr<CountingFileMessage> payload(new CountingFileMessage);
    {
        const AFirmwareEvent event(ChangeFile, payload.get(), 0, nullptr, 0);
        AFirmwareEvent copy = event;
        AFirmwareEvent assigned(Play, nullptr, 0, nullptr, 0);
        assigned = copy;
        EXPECT_EQ(payload.get(), assigned.Data());
    }
    EXPECT_EQ(0, gDestroyed.load());
}

TEST(AFirmwareEventTest, PadSampleChange)
{
    // A default change has pad index -1 and an empty file.
    const APadSampleChange empty;
    EXPECT_EQ(-1, empty.PadIndex());
    EXPECT_EQ(AHardwareFile(), empty.SampleFile());
    EXPECT_EQ(11, empty.MessageId());

    const AHardwareFile file("samples/kick.wav", AFilesystem());
    const APadSampleChange change(4, file);
    // CopySelf returns a separate heap object, owned here by the unique_ptr, with the same pad and
    // file.
    std::unique_ptr<APadSampleChange> copy(change.CopySelf());
    EXPECT_NE(&change, copy.get());
    EXPECT_EQ(4, copy->PadIndex());
    EXPECT_EQ(file, copy->SampleFile());
    // A find result of 0 means the text begins with this prefix.
    EXPECT_EQ(0u, copy->MessageString().find("Pad sample change message = "));

    APadSampleChange assigned;
    // Assignment copies both the pad index and the file.
    assigned = change;
    EXPECT_EQ(4, assigned.PadIndex());
    EXPECT_EQ(file, assigned.SampleFile());
}
