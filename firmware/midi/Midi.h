#pragma once

#include <cstdint>

// The transport messages the modes send to MIDI out, and 14-bit MIDI values. Every message
// goes out only while the clock-out setting is not "No", to every output stream in mode out.
namespace Midi
{
    // msb x 128 + lsb; the bytes are taken as they are.
    uint16_t FourteenBitValue(unsigned char lsb, unsigned char msb);

    namespace Realtime
    {
        // 0xFA.
        void SendStart();
        // 0xFC.
        void SendStop();
        // 0xF8, sent when PortTime's clock reaches `timestamp`.
        void SendClock(unsigned long timestamp);
        // The song position of `ticks` now, then 0xFB at the next port-timer tick.
        void SendContinue(long ticks);
    }

    namespace SystemCommon
    {
        // 0xF2 with the position in sixteenth notes, rounded down to a whole quarter note;
        // a negative position counts as 0.
        void SendSongPositionPointer(long ticks);
    }
}
