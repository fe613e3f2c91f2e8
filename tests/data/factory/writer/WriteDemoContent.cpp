// Writes the factory's demo patterns and effect presets into a factory folder of the source
// tree (data/factory), through the program's own pattern and preset writers:
//
//     tandor_demo_writer <factory folder>
//
// It reads the staged factory store (the template and the kits) and runs the staged and
// installed plug-ins. The files it writes are kept in the repository.

#include "DemoPatterns.h"
#include "DemoPresets.h"
#include "DemoWriting.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: tandor_demo_writer <factory folder>\n";
        return 2;
    }
    std::string error;
    if (!DemoWriting::WriteAll(argv[1], error))
    {
        std::cerr << "tandor_demo_writer: " << error << "\n";
        return 1;
    }
    return 0;
}
