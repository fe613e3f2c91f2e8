/*
 * Describes the mode change as "Plazm mode changed to <mode> of <pack>" and copies both stored
 * names out.
 */
#include "base/messages/APlazmModeMessage.h"

APlazmModeMessage::~APlazmModeMessage() = default;

std::string APlazmModeMessage::MessageString() const
{
    return "Plazm mode changed to " + fModeName + " of " + fPackName;
}

void APlazmModeMessage::PlazmMode(std::string& packName, std::string& modeName) const
{
    packName = fPackName;
    modeName = fModeName;
}
