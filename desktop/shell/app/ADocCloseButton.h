#pragma once

#include "desktop/shell/app/ADocWindowButton.h"

// The close button of the title bar.
class ADocCloseButton : public ADocWindowButton
{
public:
    ADocCloseButton() : ADocWindowButton("doc close button", "clossoff", "closehilit", "closepress") {}
};
