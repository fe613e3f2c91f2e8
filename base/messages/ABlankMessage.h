#pragma once

#include "base/messages/AMessage.h"

// A message without payload (kind 1).
class ABlankMessage : public AMessage
{
public:
    ABlankMessage() : AMessage(1) {}
    ~ABlankMessage() override;

    std::string MessageString() const override;
};
