#pragma once

#include "firmware/lcd/screens/AChoiceScreen.h"

#include <string>

// The question asked when a mode with unsaved changes is left: "Cancel" (stay in the mode) on
// F2, "No" (leave without saving) on F3 and "Yes" (save, then leave) on F4. The exit key
// answers Cancel and the data button Yes, as on every prompt. Lives on the heap like every
// choice screen: answered, it removes itself, calls back with the key's index and deletes
// itself.
class AExitPromptScreen : public AChoiceScreen
{
public:
    static constexpr int kCancel = kFButton2;
    static constexpr int kNo = kFButton3;
    static constexpr int kYes = kFButton4;

    // Made on the heap with the message and the callback; the caller shows it.
    static AExitPromptScreen* Create(const std::string& message, Callback callback, void* first, void* second);

    AExitPromptScreen();
    ~AExitPromptScreen() override;

    bool HandleEventImpl(const AFirmwareEvent& event) override;
};
