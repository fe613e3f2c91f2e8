/*
 * Reads a completed System Exclusive buffer as MIDI Machine Control. The constructor measures the
 * message up to its F7, and Process maps the command byte to a transport event.
 */
#include "firmware/midi/AMmcMessage.h"

#include "firmware/core/events/AFirmwareEvent.h"

namespace
{
    // F0 7F device 06 44 06 01 hours minutes seconds frames subframes, before the F7.
    constexpr size_t kLocateSize = 12;
}

AMmcMessage::AMmcMessage(const uint8_t* bytes, size_t size) : fBytes(bytes), fSize(0)
{
    // fSize stops at the first F7, so neither the end byte nor anything after it is read.
    while (fSize < size && bytes[fSize] != 0xF7)
        ++fSize;
}

bool AMmcMessage::BufferHasMmcMessage() const
{
    // The command byte at index 4 is needed, so at least five bytes are required.
    return fSize > 4 && Header() == 0x7F && MessageId() == 0x06;
}

bool AMmcMessage::Process(AFirmwareEvent& event) const
{
    if (!BufferHasMmcMessage())
        return false;
    FirmwareEventType type;
    switch (Command())
    {
        // Both commands map to Stop.
        case 0x01:
        case 0x09:
            type = Stop;
            break;
        // Both commands map to Play.
        case 0x02:
        case 0x03:
            type = Play;
            break;
        case 0x04:
            type = SeekForward;
            break;
        case 0x05:
            type = SeekBackward;
            break;
        case 0x06:
            type = RecordOn;
            break;
        case 0x07:
            type = RecordOff;
            break;
        case 0x44:
            // Locate to a whole hour (the hours are not looked at): back to the beginning.
            if (fSize < kLocateSize || Byte(5) != 6 || Byte(6) != 0x01 || Byte(8) != 0 || Byte(9) != 0 ||
                Byte(10) != 0 || Byte(11) != 0)
                return false;
            type = SeekToBeginning;
            break;
        default:
            return false;
    }
    // The event carries only its type, with no data.
    event = AFirmwareEvent(type, nullptr, 0, nullptr, 0);
    return true;
}
