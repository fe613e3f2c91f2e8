#include "desktop/shell/app/ASimTandorApp.h"

// The program's entry: the application object runs in the GUI toolkit's message loop.
static juce::JUCEApplicationBase* CreateApplication()
{
    return new ASimTandorApp();
}

int main(int argc, char* argv[])
{
    juce::JUCEApplicationBase::createInstance = &CreateApplication;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}
