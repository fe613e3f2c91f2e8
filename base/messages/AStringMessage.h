/*
 * Carries one text under kind 3, "No message." when default-built; MessageString returns it
 * unchanged, and AErrorMessage derives from it, switching the kind to 4 and prefixing the
 * description.
 */
#pragma once

#include "base/messages/AMessage.h"

#include <string>

// One text (kind 3).
class AStringMessage : public AMessage
{
public:
    AStringMessage() : AMessage(3), fStringMessage("No message.") {}
    explicit AStringMessage(const std::string& text) : AMessage(3), fStringMessage(text) {}
    AStringMessage(const AStringMessage&) = default;
    AStringMessage& operator=(const AStringMessage&) = default;
    ~AStringMessage() override;

    std::string MessageString() const override;

    const std::string& StringMessage() const { return fStringMessage; }

private:
    std::string fStringMessage;
};
