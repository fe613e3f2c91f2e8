#pragma once

#include <iterator>

// The system settings. So far only the constant choice tables that the value formatters
// print; the settings themselves come with system mode.
class ASystemSettings
{
public:
    // PPQ choices for new patterns.
    static constexpr int sPpqs[] = {24, 48, 96, 120, 240, 480, 960};
    static constexpr int sNumPpqs = static_cast<int>(std::size(sPpqs));

    // Audio buffer sizes in frames.
    static constexpr int sBufferSizes[] = {32, 64, 128, 256, 512, 1024, 2048, 4096};
    static constexpr int sNumBufferSizes = static_cast<int>(std::size(sBufferSizes));
};
