#pragma once

#include "firmware/lcd/screens/AScreen.h"
#include "firmware/lcd/widgets/AScreenText.h"

#include <string>

// The plain screen of a mode: its title, centred on the LCD, over the soft-key row.
class AModeTitleScreen : public AScreen
{
public:
    explicit AModeTitleScreen(const std::string& title);
    ~AModeTitleScreen() override;

    void SetTitle(const std::string& title);
    const std::string& Title() const;

    void Display(ADisplay& display) override;

private:
    AScreenText fTitle;
};
