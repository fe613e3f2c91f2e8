/*
 * Stores a colour as three integers, read from and written as "r,g,b" text.
 */
#include "engine/prefs/D2RGBColor.h"

#include <cstdlib>

namespace D2Urod
{
D2RGBColor::D2RGBColor(int red, int green, int blue)
    : m_red(red)
    , m_green(green)
    , m_blue(blue)
{
}

D2RGBColor::D2RGBColor(const std::string& text)
{
    std::string rest = text;
    int values[3] = {0, 0, 0};
    // Example "10,20": 10 is read and cut off, then 20 with no comma left, so the third read gives
    // 20 again.
    for (int i = 0; i < 3; ++i)
    {
        const auto comma = rest.find(',');
        values[i] = std::atoi(rest.substr(0, comma).c_str());
        if (i < 2 && comma != std::string::npos)
            rest.erase(0, comma + 1);
    }
    m_red = values[0];
    m_green = values[1];
    m_blue = values[2];
}

std::string D2RGBColor::toStringFmt() const
{
    return std::to_string(m_red) + "," + std::to_string(m_green) + "," + std::to_string(m_blue);
}
}
