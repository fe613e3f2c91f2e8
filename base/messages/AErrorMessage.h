#pragma once

#include "base/messages/AStringMessage.h"

// An error text (kind 4). Accepted wherever an AStringMessage is asked for.
class AErrorMessage : public AStringMessage
{
public:
    AErrorMessage() : AStringMessage("Unknown error.") { SetMessageId(4); }
    explicit AErrorMessage(const std::string& text) : AStringMessage(text) { SetMessageId(4); }
    ~AErrorMessage() override;

    std::string MessageString() const override;

    const std::string& ErrorMessage() const { return StringMessage(); }
};
