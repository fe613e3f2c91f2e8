#pragma once

#include "engine/core/realtime/AObjectPool.h"
#include "base/messages/AMessage.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <string>

namespace D2Urod
{
    class Note;
}

// Tells the firmware that an engine note has started (kind 10). The engine takes them
// from a pool of 64 (Vozozuzu::CreateNoteMessage); deleting one releases its note and
// returns it to its pool, one made with plain new goes back to the heap. A copy is never
// pooled.
class ANoteMessage : public AMessage
{
public:
    static constexpr int kMessageKind = 10;

    ANoteMessage();
    explicit ANoteMessage(const boost::shared_ptr<D2Urod::Note>& note);
    ANoteMessage(const ANoteMessage& other);
    ANoteMessage& operator=(const ANoteMessage& other);
    ~ANoteMessage() override;

    void SetNote(const boost::shared_ptr<D2Urod::Note>& note) { fNote = note; }
    ANoteMessage* SetPool(D2Urod::AObjectPool<ANoteMessage>* pool)
    {
        fPool = pool;
        return this;
    }

    // Each throws AImplementationException when the message holds no note.
    boost::shared_ptr<D2Urod::Note> Note() const;
    int NoteTrackNumber() const;
    int NoteDuration() const;
    // The instrument id read as a decimal number (leading digits; 0 when there are none).
    // The note must have an instrument.
    int NoteInstrumentId() const;

    // "Note message = (track)<n>, (inst)<id>, (duration)<ticks>"; throws as the accessors.
    std::string MessageString() const override;

    static void* operator new(std::size_t size);
    static void operator delete(void* object);

private:
    boost::shared_ptr<D2Urod::Note> fNote;
    // Informational: the slot finds its pool by its address.
    D2Urod::AObjectPool<ANoteMessage>* fPool = nullptr;
};
