/*
 * Wraps a shared note pointer in a message of kind kMessageKind and reads the note's track,
 * duration and instrument id, throwing AImplementationException when no note is held.
 * MessageString builds its text from those same accessors. Every allocation and release of the
 * class goes through AObjectPoolStorage, with new always taking the unpooled path.
 */
#include "engine/core/engine/ANoteMessage.h"

#include "engine/model/Instrument.h"
#include "engine/model/Note.h"
#include "base/errors/AImplementationException.h"

#include <limits>
#include <sstream>

ANoteMessage::ANoteMessage()
    : AMessage(kMessageKind)
{
}

ANoteMessage::ANoteMessage(const boost::shared_ptr<D2Urod::Note>& note)
    : AMessage(kMessageKind)
    , fNote(note)
{
}

// Shares the other message's note rather than copying it; fPool keeps its null default, so a copy
// is tied to no pool.
ANoteMessage::ANoteMessage(const ANoteMessage& other)
    : AMessage(other)
    , fNote(other.fNote)
{
}

// Only the note pointer is shared from the other message; this object's fPool stays as it was.
ANoteMessage& ANoteMessage::operator=(const ANoteMessage& other)
{
    fNote = other.fNote;
    return *this;
}

ANoteMessage::~ANoteMessage() = default;

boost::shared_ptr<D2Urod::Note> ANoteMessage::Note() const
{
    if (!fNote)
        throw AImplementationException("ANoteMessage: trying to get note when fNote is NULL.");
    return fNote;
}

int ANoteMessage::NoteTrackNumber() const
{
    if (!fNote)
        throw AImplementationException("ANoteMessage: trying to get note track number when fNote is NULL.");
    return fNote->TrackNumber();
}

int ANoteMessage::NoteDuration() const
{
    if (!fNote)
        throw AImplementationException("ANoteMessage: trying to get note duration when fNote is NULL.");
    return fNote->get_lenght();
}

int ANoteMessage::NoteInstrumentId() const
{
    if (!fNote)
        throw AImplementationException("ANoteMessage: trying to get note instrument id when fNote is NULL.");
    const auto& instrument = fNote->get_instrument();
    // A missing instrument gives 0, the same as an id with no leading digits.
    if (!instrument)
        return 0;
    // The id's leading decimal digits: no blanks, no sign; a value too large stays at the
    // largest int.
    int value = 0;
    for (const char c : instrument->get_id())
    {
        if (c < '0' || c > '9')
            break;
        const int digit = c - '0';
        // The check runs before the multiply, so the value never overflows: with value 214748364,
        // digit 8 gives a limit of 214748363 and returns the maximum, while digit 7 gives
        // 214748364 and builds 2147483647 exactly.
        if (value > (std::numeric_limits<int>::max() - digit) / 10)
            return std::numeric_limits<int>::max();
        value = value * 10 + digit;
    }
    return value;
}

std::string ANoteMessage::MessageString() const
{
    std::ostringstream text;
    // NoteTrackNumber runs first, so a message with no note throws before any text is formatted.
    text << "Note message = " << "(track)" << NoteTrackNumber() << ", (inst)" << NoteInstrumentId()
         << ", (duration)" << NoteDuration();
    return text.str();
}

void* ANoteMessage::operator new(std::size_t size)
{
    return D2Urod::AObjectPoolStorage::AllocateUnpooled(size);
}

void ANoteMessage::operator delete(void* object)
{
    D2Urod::AObjectPoolStorage::Release(object);
}
