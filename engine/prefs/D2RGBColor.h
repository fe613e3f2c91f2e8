#pragma once

#include "engine/core/engine/Object.h"

#include <string>

namespace D2Urod
{
    // A colour of the interface style: red, green, blue as whole numbers.
    class D2RGBColor : public Object
    {
    public:
        D2RGBColor(int red = -1, int green = -1, int blue = -1);
        // From "r,g,b". Each part is read like atoi; missing parts repeat the last one read
        // ("1,2" gives 1, 2, 2; "5" gives 5, 5, 5), parts after the third are ignored.
        explicit D2RGBColor(const std::string& text);
        D2RGBColor(const D2RGBColor&) = default;
        D2RGBColor& operator=(const D2RGBColor&) = default;
        ~D2RGBColor() override = default;

        int getRed() const { return m_red; }
        int getGreen() const { return m_green; }
        int getBlue() const { return m_blue; }

        // "%d,%d,%d" of red, green and blue.
        std::string toStringFmt() const;

    private:
        int m_red;
        int m_green;
        int m_blue;
    };
}
