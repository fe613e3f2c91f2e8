/*
 * Carries one float under kind 6, 0 when default-built; MessageString prints it with a fixed
 * prefix.
 */
#pragma once

#include "base/messages/AMessage.h"

// One 32-bit float (kind 6).
class AFloatMessage : public AMessage
{
public:
    AFloatMessage() : AMessage(6), fFloatValue(0.0f) {}
    explicit AFloatMessage(float value) : AMessage(6), fFloatValue(value) {}
    ~AFloatMessage() override;

    std::string MessageString() const override;

    float FloatValue() const { return fFloatValue; }

private:
    float fFloatValue;
};
