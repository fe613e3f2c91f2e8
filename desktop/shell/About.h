#pragma once

// The texts of the about screens: the version line, the credits and the maker's web address.
namespace About
{
    // "Version " followed by the program's version.
    const char* Version();
    // The credits, lines separated by carriage returns, a blank line between sections.
    const char* Credits();
    // The maker's web address.
    const char* KorvathUrl();
}
