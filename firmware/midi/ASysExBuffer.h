#pragma once

#include "firmware/core/events/AFirmwareEvent.h"

#include <portmidi.h>

#include <cstdint>
#include <vector>

// Collects one System Exclusive message from the PortMidi events that carry it, four bytes a
// word, until the end byte F7, then reads it as machine control (AMmcMessage). MIDI input keeps
// one per stream and uses it on its polling thread only.
//
// A message longer than kMaxBytes is not kept: its words are dropped as they come until its
// end, and the message makes no event.
class ASysExBuffer
{
public:
    static constexpr size_t kMaxBytes = 1024;

    ASysExBuffer();

    // True for an F0 status. Then: throws ASysExException while a message is in progress
    // (changing nothing), otherwise starts a new message. The word itself is not stored.
    bool Start(const PmEvent& event);
    // Appends the word; a word holding F7 completes the message and processes it. True.
    bool AddEvent(const PmEvent& event);
    // Reads the completed message as machine control; true when it made an event.
    bool Process();
    // Empties the buffer; the event keeps its last value.
    void Clear();

    bool InProgress() const { return fInProgress; }
    bool Complete() const { return fComplete; }
    bool HasEvent() const { return fHasEvent; }
    // The message grew past kMaxBytes: it is being dropped.
    bool Overflowed() const { return fOverflowed; }
    const AFirmwareEvent& Event() const { return fEvent; }
    // The message bytes, lowest byte of each word first.
    const std::vector<uint8_t>& RawBytes() const { return fBytes; }

    static bool IsRealtimeMessage(uint32_t status) { return status > 0xF7; }

private:
    bool fInProgress = false;
    bool fComplete = false;
    bool fHasEvent = false;
    bool fOverflowed = false;
    AFirmwareEvent fEvent;
    std::vector<uint8_t> fBytes;
};
