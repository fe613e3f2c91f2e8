#pragma once

#include "base/messages/AMessage.h"

#include <string>

// The panel skin to show (kind 2): the pack it comes from and its mode name.
class APlazmModeMessage : public AMessage
{
public:
    APlazmModeMessage() : AMessage(2) {}
    APlazmModeMessage(const std::string& packName, const std::string& modeName)
        : AMessage(2), fPackName(packName), fModeName(modeName)
    {
    }
    ~APlazmModeMessage() override;

    std::string MessageString() const override;

    // Copies both names out.
    void PlazmMode(std::string& packName, std::string& modeName) const;

private:
    std::string fPackName;
    std::string fModeName;
};
