/*
 * Gathers one SysEx message from PortMidi words, lowest byte first. Once a word holds F7, it hands
 * the bytes to AMmcMessage to make a transport event.
 */
#include "firmware/midi/ASysExBuffer.h"

#include "base/errors/ASysExException.h"
#include "firmware/midi/AMmcMessage.h"

ASysExBuffer::ASysExBuffer() : fEvent(NoEventType, nullptr, 0, nullptr, 0)
{
    // Bytes never exceed kMaxBytes, so appending never reallocates.
    fBytes.reserve(kMaxBytes + 4);
    Clear();
}

bool ASysExBuffer::Start(const PmEvent& event)
{
    // The status is the word's lowest byte.
    if ((static_cast<uint32_t>(event.message) & 0xFFu) != 0xF0u)
        return false;
    if (fInProgress)
        throw ASysExException("New System Exclusive message started before current message completed.");
    Clear();
    fInProgress = true;
    return true;
}

bool ASysExBuffer::AddEvent(const PmEvent& event)
{
    const uint32_t word = static_cast<uint32_t>(event.message);
    bool ends = false;
    // F7 may be any of the four bytes. The bytes after it are stored too, but AMmcMessage stops
    // reading at F7.
    for (int i = 0; i < 4; ++i)
    {
        if (((word >> (8 * i)) & 0xFFu) == 0xF7u)
            ends = true;
    }
    if (!fOverflowed)
    {
        // Holding 1024 bytes, the next word would make 1028, so the message overflows and its
        // bytes are discarded.
        if (fBytes.size() + 4 > kMaxBytes)
        {
            fOverflowed = true;
            fBytes.clear();
        }
        else
        {
            for (int i = 0; i < 4; ++i)
                fBytes.push_back(static_cast<uint8_t>((word >> (8 * i)) & 0xFFu));
        }
    }
    if (ends)
    {
        fInProgress = false;
        fComplete = true;
        if (!fOverflowed)
            Process();
    }
    return true;
}

bool ASysExBuffer::Process()
{
    // fEvent is left unchanged when the message is not a known command.
    fHasEvent = AMmcMessage(fBytes.data(), fBytes.size()).Process(fEvent);
    return fHasEvent;
}

void ASysExBuffer::Clear()
{
    fBytes.clear();
    fInProgress = false;
    fComplete = false;
    fHasEvent = false;
    fOverflowed = false;
}
