#pragma once

#include <locale>
#include <sstream>
#include <string>

namespace SampleDialogText
{
    // Three significant digits with the point always shown: 1.00, 0.0100, 12.3, 100., 1.00e+03.
    inline std::string ThreeDigits(float value)
    {
        std::ostringstream text;
        text.imbue(std::locale::classic());
        text.setf(std::ios::showpoint);
        text.precision(3);
        text << value;
        return text.str();
    }
}
