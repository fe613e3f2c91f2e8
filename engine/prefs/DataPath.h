#pragma once

#include <string>

namespace D2Urod
{
    // The engine's data folder: the factory store, which holds the default preferences.
    class DataPath
    {
    public:
        static std::string get_data_path();
    };
}
