#pragma once

// The texts of the about box and the LCD's about screen.
class About
{
public:
    // "Version " and the program's version.
    static const char* Version();
    // The credits: lines separated by carriage returns, blocks by an empty line.
    static const char* Credits();
    // The maker's web address.
    static const char* KorvathUrl();
    // The maker's web host (no scheme), for the update check and the product pages.
    static const char* WebHost();
};
