#pragma once

#include <string>
#include <vector>

class AFilesystem;
class APattern;

// The factory's demo patterns, composed in code on the factory kits. Each starts from the
// factory's new-pattern template (its sixteen tracks and their kits) and is built into a
// pattern given by the caller; the writer turns it into the file the factory store ships.
namespace DemoPatterns
{
    struct Demo
    {
        std::string path;   // relative to the store, under "patterns/<category>/"
        void (*build)(APattern& pattern, const AFilesystem& factory);
    };

    const std::vector<Demo>& All();

    // The demo of two bars whose first track holds a note on every beat.
    const char* const kEveryBeatPath = "patterns/Grooves/Studio Backbeat.tnpt";

    // Reads the template from the factory store and builds the demo onto it; false when the
    // template cannot be read.
    bool Build(const Demo& demo, const AFilesystem& factory, APattern& pattern);
}
