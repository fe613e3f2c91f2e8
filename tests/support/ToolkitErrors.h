#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace TestSupport
{
    // As in the program, the toolkit keeps X errors (Xvfb has no window manager) from ending
    // the process. Said before the toolkit starts: it asks for the application then.
    inline void KeepXErrorsFromEndingTheProcess()
    {
        juce::JUCEApplicationBase::createInstance = [] { return static_cast<juce::JUCEApplicationBase*>(nullptr); };
    }
}
