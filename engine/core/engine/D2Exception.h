#pragma once

#include <stdexcept>
#include <string>

namespace D2Urod
{
    // The engine's own exception: a message text and nothing more.
    class D2Exception : public std::runtime_error
    {
    public:
        explicit D2Exception(const std::string& message)
            : std::runtime_error(message)
        {
        }
    };
}
