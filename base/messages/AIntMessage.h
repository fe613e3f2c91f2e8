/*
 * Carries one signed 32-bit integer under kind 5, 0 when default-built; unlike the other payloads
 * shown, its value can be changed afterwards through SetIntValue.
 */
#pragma once

#include "base/messages/AMessage.h"

#include <cstdint>

// One signed 32-bit integer (kind 5).
class AIntMessage : public AMessage
{
public:
    AIntMessage() : AMessage(5), fIntValue(0) {}
    explicit AIntMessage(int32_t value) : AMessage(5), fIntValue(value) {}
    ~AIntMessage() override;

    std::string MessageString() const override;

    int32_t IntValue() const { return fIntValue; }
    void SetIntValue(int32_t value) { fIntValue = value; }

private:
    int32_t fIntValue;
};
