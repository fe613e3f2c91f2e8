#pragma once

#include "base/messages/AMessage.h"

#include <boost/shared_ptr.hpp>

#include <ostream>
#include <string>
#include <utility>

// Carries one message with shared ownership: every copy of an envelope refers to the same
// message, which is deleted (through its virtual destructor) when the last copy goes. The
// share count is thread-safe, so copies may live and die on different threads. Through an
// envelope a message is only read.
class AEnvelope
{
public:
    AEnvelope() = default;
    // Takes ownership of a message created with new; a null pointer gives an empty envelope.
    explicit AEnvelope(const AMessage* message) : fMessage(message) {}
    // Shares a message already held by a shared pointer (whose share count may come from an
    // allocator of the caller's choice, as on the audio thread).
    explicit AEnvelope(boost::shared_ptr<const AMessage> message) : fMessage(std::move(message)) {}
    AEnvelope(const AEnvelope&) = default;
    AEnvelope& operator=(const AEnvelope&) = default;
    // Moving hands the share over without touching the count.
    AEnvelope(AEnvelope&&) noexcept = default;
    AEnvelope& operator=(AEnvelope&&) noexcept = default;
    virtual ~AEnvelope();

    // The kind of the message; 1 when the envelope is empty.
    int MessageId() const { return fMessage ? fMessage->MessageId() : 1; }
    bool IsEmpty() const { return !fMessage; }

    // The message's text; the empty text for an empty envelope.
    std::string MessageString() const;

    // When the message is a T (or derives from T), copies it into message and answers true;
    // otherwise, and for an empty envelope, leaves message unchanged and answers false.
    template <class T>
    bool GetMessage(T& message) const
    {
        const T* typed = dynamic_cast<const T*>(fMessage.get());
        if (typed == nullptr)
            return false;
        message = *typed;
        return true;
    }

private:
    boost::shared_ptr<const AMessage> fMessage;
};

// Writes the envelope's MessageString.
std::ostream& operator<<(std::ostream& stream, const AEnvelope& envelope);
