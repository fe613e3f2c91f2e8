/*
 * Builds the texts for the about box once and hands out C strings. Each text is a function-local
 * static, so it is built on the first call, safely across threads, and the returned pointer stays
 * valid for the rest of the run.
 */
#include "firmware/lcd/screens/About.h"

#include "base/util/Utility.h"

#include <string>

const char* About::Version()
{
    // Built once, thread-safe: the LCD's about screen asks from the firmware thread.
    static const std::string sText = "Version " + Utility::VersionString();
    return sText.c_str();
}

const char* About::WebHost()
{
    // The other addresses are built from this host.
    return "tandor-virazov.example.org";
}

const char* About::KorvathUrl()
{
    static const std::string sUrl = std::string("https://") + WebHost() + "/";
    return sUrl.c_str();
}

const char* About::Credits()
{
    static const std::string sCredits = [] {
        // Each line ends in a carriage return; an empty line is a lone return, which separates
        // blocks.
        const std::string cr = "\r";
        std::string text;
        auto line = [&](const std::string& s) { text += s + cr; };
        line("Tandor Virazov, a groovebox on the desktop, made by its own small workshop.");
        line("");
        line("Product design: the Tandor Virazov panel team.");
        line("");
        line("Software engineering: the Tandor Virazov developers.");
        line("");
        line("Engineering/Sound Design");
        line("");
        // One line each, with no gap between them.
        for (const char* name : {"Drum programming", "Sample editing", "Kit design", "Effect presets",
                                 "Pattern library", "Song examples", "Testing", "Documentation"})
            line(name);
        line("");
        line("Session Performance:");
        line("");
        line("The factory sounds are synthesised by the program's own tools; no recorded performer is credited.");
        line("");
        line("Tandor Virazov uses JUCE, by Raw Material Software (https://juce.com).");
        line("");
        line("Plug-ins:");
        line("");
        // Each plug-in set is followed by an empty line.
        for (const char* set : {"TAP plug-ins, by their authors, https://tap-plugins.sourceforge.net",
                                "CMT, by their authors, https://www.ladspa.org/cmt",
                                "SWH plug-ins, by their authors, https://plugin.org.uk",
                                "FIL plug-ins, by their authors, https://kokkinizita.linuxaudio.org",
                                "MCP plug-ins, by their authors, https://kokkinizita.linuxaudio.org",
                                "LADSPA SDK example plug-ins, by their authors, https://www.ladspa.org"})
        {
            line(set);
            line("");
        }
        return text;
    }();
    return sCredits.c_str();
}
