#pragma once

#include <cstdint>
#include <string>

// Base of every payload carried by an AEnvelope: a small value class with a numeric kind.
// Kinds describe the payload roughly and are not unique per class; receivers find the class
// through AEnvelope::GetMessage, which tests the dynamic type.
class AMessage
{
public:
    explicit AMessage(int kind) : fMessageId(kind) {}
    AMessage(const AMessage&) = default;
    AMessage& operator=(const AMessage&) = default;
    virtual ~AMessage();

    // A human-readable line describing the message.
    virtual std::string MessageString() const = 0;

    int MessageId() const { return fMessageId; }
    void SetMessageId(int kind) { fMessageId = kind; }

protected:
    int32_t fMessageId;
};
