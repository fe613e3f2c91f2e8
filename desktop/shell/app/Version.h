#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

// The start-up check for a newer version of the program: asks the maker's web host (HTTPS,
// 3 s time-out) on a thread of its own, and announces a newer version, unless the user chose to
// skip it, in a dialog on the GUI thread. Offline, or with a reply it cannot read, it stays
// quiet (a malformed reply writes one line to standard error).
class Version
{
public:
    // Starts the check unless it is switched off; `parent` is the window the dialog centres on.
    static void DoCheck(juce::Component* parent);
    // Waits for a running check to end (at exit).
    static void StopCheck();
    // Fetches the reply and returns the offered version when it is newer, else "".
    static std::string GetNewVersionFromServer();
    // The offered version in a reply when it is newer than `running`, else "".
    static std::string NewerVersionInReply(const std::string& reply, const std::string& running);
    // Shows the dialog modally (GUI thread).
    static void ReportNewVersionAvailable(const std::string& version, juce::Component* parent);
    // The address the check asks.
    static juce::URL CheckUrl();
};
