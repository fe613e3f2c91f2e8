#pragma once

#include <portmidi.h>

// A reader of the raw MIDI stream: MIDI input offers it every message it reads (but the words
// of System Exclusive messages), on the polling thread, before converting the message. The
// destructor takes the consumer off the firmware's MIDI input.
class AMidiInputConsumer
{
public:
    AMidiInputConsumer() = default;
    AMidiInputConsumer(const AMidiInputConsumer&) = delete;
    AMidiInputConsumer& operator=(const AMidiInputConsumer&) = delete;
    virtual ~AMidiInputConsumer();

    virtual void HandleMidiEvent(const PmEvent* event) = 0;
};
