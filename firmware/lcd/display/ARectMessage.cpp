/*
 * Formats the carried rectangle as text, e.g. "[8,144,484,52]" for origin (8,144) and size 484 by
 * 52.
 */
#include "firmware/lcd/display/ARectMessage.h"

#include <sstream>

ARectMessage::~ARectMessage() = default;

std::string ARectMessage::MessageString() const
{
    std::ostringstream text;
    text << "[" << fRect.Left() << "," << fRect.Top() << "," << fRect.Width() << "," << fRect.Height() << "]";
    return text.str();
}
