#pragma once

#include <cstddef>
#include <cstdint>

class AFirmwareEvent;

// A view over the bytes of a complete System Exclusive message, read as MIDI Machine Control.
// Holds no bytes of its own; made on a completed buffer and used at once. Reads only the bytes
// before the message's end byte F7 (all `size` bytes when there is none).
class AMmcMessage
{
public:
    AMmcMessage(const uint8_t* bytes, size_t size);

    uint8_t SysexStatus() const { return Byte(0); }
    uint8_t Header() const { return Byte(1); }
    uint8_t DeviceId() const { return Byte(2); }
    uint8_t MessageId() const { return Byte(3); }
    uint8_t Command() const { return Byte(4); }

    // Universal real-time (0x7F) machine-control command (0x06), for any device number.
    bool BufferHasMmcMessage() const;
    // Writes the transport event of a known command into `event`; false for anything else.
    bool Process(AFirmwareEvent& event) const;

private:
    // 0 past the end of the message.
    uint8_t Byte(size_t index) const { return index < fSize ? fBytes[index] : 0; }

    const uint8_t* fBytes;
    size_t fSize;
};
