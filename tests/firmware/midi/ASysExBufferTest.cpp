// System Exclusive assembly and machine control, byte for byte.

#include "firmware/midi/ASysExBuffer.h"

#include "base/errors/ASysExException.h"
#include "firmware/midi/AMmcMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Feeds the bytes to the buffer four to a word, as PortMidi delivers them.
ASysExBuffer& Assemble(ASysExBuffer& buffer, const std::vector<uint8_t>& bytes)
{
    // Packs the bytes four to a word with the first byte in the lowest octet, so F0 7F 00 06
    // becomes 0x067F00F0, the constant the refusal test uses; a short last word is left zero in
    // its high octets.
    for (size_t i = 0; i < bytes.size(); i += 4)
    {
        uint32_t word = 0;
        for (size_t j = 0; j < 4 && i + j < bytes.size(); ++j)
            word |= static_cast<uint32_t>(bytes[i + j]) << (8 * j);
        PmEvent event{static_cast<PmMessage>(word), 0};
        // Every word goes through Start. Words after the first never begin with F0 in these cases,
        // so Start does not refuse them, while the refusal test shows that a second F0 word
        // throws.
        buffer.Start(event);
        // The whole word is appended, so any bytes after F7 in that word stay in RawBytes. Once a
        // word holding F7 completes the message, InProgress is false and nothing more is added.
        if (buffer.InProgress())
            buffer.AddEvent(event);
    }
    return buffer;
}

TEST(SysExBufferTest, MachineControlCommandsBecomeTransportEvents)
{
    const struct
    {
        std::vector<uint8_t> bytes;
        // NoEventType means the message must still complete but set no event.
        FirmwareEventType event; // NoEventType: none
    } cases[] = {
        {{0xF0, 0x7F, 0x10, 0x06, 0x02, 0xF7}, Play},
        {{0xF0, 0x7F, 0x7F, 0x06, 0x01, 0xF7}, Stop},
        {{0xF0, 0x7F, 0x00, 0x06, 0x03, 0xF7}, Play},
        {{0xF0, 0x7F, 0x00, 0x06, 0x04, 0xF7}, SeekForward},
        {{0xF0, 0x7F, 0x00, 0x06, 0x05, 0xF7}, SeekBackward},
        {{0xF0, 0x7F, 0x00, 0x06, 0x06, 0xF7}, RecordOn},
        {{0xF0, 0x7F, 0x00, 0x06, 0x07, 0xF7}, RecordOff},
        {{0xF0, 0x7F, 0x00, 0x06, 0x08, 0xF7}, NoEventType}, // record pause
        {{0xF0, 0x7F, 0x00, 0x06, 0x09, 0xF7}, Stop},
        {{0xF0, 0x7F, 0x00, 0x06, 0x0A, 0xF7}, NoEventType},
        {{0xF0, 0x7E, 0x00, 0x06, 0x02, 0xF7}, NoEventType}, // non-real-time header
        {{0xF0, 0x7F, 0x00, 0x07, 0x02, 0xF7}, NoEventType}, // not a command
        {{0xF0, 0x7F, 0x00, 0x06, 0xF7}, NoEventType},       // no command byte
        {{0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7}, SeekToBeginning},
        {{0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0xF7}, SeekToBeginning},
        {{0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01, 0x00, 0x00, 0x05, 0x00, 0x00, 0xF7}, NoEventType},
        {{0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7}, NoEventType},
        {{0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00, 0xF7}, NoEventType},
        {{0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01, 0x00, 0x00, 0x00, 0x00, 0xF7}, NoEventType}, // short locate
    };
    // The third byte varies across 0x10, 0x7F and 0x00 in the first cases without changing the
    // event expected.
    for (const auto& c : cases)
    {
        // The name lists the bytes in decimal so that a failure shows which case it came from.
        std::string name;
        for (uint8_t byte : c.bytes)
            name += std::to_string(byte) + " ";
        // A new buffer for each case keeps one message's state from reaching the next.
        ASysExBuffer buffer;
        Assemble(buffer, c.bytes);
        EXPECT_TRUE(buffer.Complete()) << name;
        EXPECT_FALSE(buffer.InProgress()) << name;
        EXPECT_EQ(buffer.HasEvent(), c.event != NoEventType) << name;
        if (c.event != NoEventType)
        {
            EXPECT_EQ(buffer.Event().Type(), c.event) << name;
            // A transport event carries neither data nor modifiers.
            EXPECT_EQ(buffer.Event().Data(), nullptr) << name;
            EXPECT_EQ(buffer.Event().Modifiers(), 0u) << name;
        }
    }
}

TEST(SysExBufferTest, EndsAtTheWordHoldingF7)
{
    ASysExBuffer buffer;
    // F7 in the second byte of the second word; the bytes after it belong to nothing.
    Assemble(buffer, {0xF0, 0x7F, 0x00, 0x06, 0x02, 0xF7, 0x55, 0x66});
    EXPECT_TRUE(buffer.Complete());
    EXPECT_EQ(buffer.Event().Type(), Play);
    // Eight bytes: both full words are kept, including 0x55 and 0x66 after F7.
    EXPECT_EQ(buffer.RawBytes().size(), 8u);
    // AMmcMessage still reads the command byte 0x02 despite the trailing bytes.
    EXPECT_EQ(AMmcMessage(buffer.RawBytes().data(), buffer.RawBytes().size()).Command(), 0x02);

    // Clear keeps the last event.
    buffer.Clear();
    EXPECT_FALSE(buffer.HasEvent());
    EXPECT_EQ(buffer.Event().Type(), Play);
}

TEST(SysExBufferTest, ANewStartInsideAMessageIsRefused)
{
    ASysExBuffer buffer;
    const PmEvent start{static_cast<PmMessage>(0x067F00F0), 0};
    // Start returns true for a word whose low byte is F0, the start of a message.
    EXPECT_TRUE(buffer.Start(start));
    buffer.AddEvent(start);
    // A second start while a message is open throws, and the open message is left in progress.
    EXPECT_THROW(buffer.Start(start), ASysExException);
    EXPECT_TRUE(buffer.InProgress());
    buffer.Clear();
    EXPECT_TRUE(buffer.Start(start));
    // 0x90 has no F0 low byte, so Start returns false without throwing.
    EXPECT_FALSE(buffer.Start(PmEvent{0x90, 0}));
}

TEST(SysExBufferTest, AMessageThatNeverEndsIsCappedAndDropped)
{
    ASysExBuffer buffer;
    std::vector<uint8_t> bytes = {0xF0, 0x7F, 0x00, 0x06};
    // Pads with 0x01 to four times kMaxBytes and never writes F7, so the message stays open past
    // its cap.
    bytes.resize(ASysExBuffer::kMaxBytes * 4, 0x01);
    Assemble(buffer, bytes);
    EXPECT_TRUE(buffer.InProgress());
    EXPECT_TRUE(buffer.Overflowed());
    // Storage stops growing at the cap, at most one word beyond it.
    EXPECT_LE(buffer.RawBytes().capacity(), ASysExBuffer::kMaxBytes + 4);
    // Its end completes it without an event, even when it began as machine control.
    Assemble(buffer, {0x02, 0xF7});
    EXPECT_TRUE(buffer.Complete());
    EXPECT_FALSE(buffer.HasEvent());
}
}
