/*
 * Returns the about texts as C strings held in static storage, so the pointers stay valid for the
 * rest of the program.
 */
#include "desktop/shell/About.h"

#include "firmware/core/Utility.h"

#include <cstdio>
#include <string>

namespace About
{
const char* Version()
{
    // Built once, on the first call. The 256-byte buffer caps the line at 255 characters, so a
    // longer version string is cut.
    static const std::string sVersion = [] {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, "Version %s", Utility::VersionString().c_str());
        return std::string(buffer);
    }();
    return sVersion.c_str();
}

const char* Credits()
{
    static const std::string sCredits =
        "Tandor Virazov, a groovebox on the desktop.\r"
        "\r"
        "Tandor Virazov uses JUCE, TinyXML, libsndfile, Rubber Band, PortAudio and PortMidi.\r"
        "\r"
        "Plug-ins:\r"
        "The LADSPA plug-in sets installed on this computer.";
    return sCredits.c_str();
}

const char* KorvathUrl()
{
    return "https://tandor.example.org";
}
}
