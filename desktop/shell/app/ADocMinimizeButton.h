#pragma once

#include "desktop/shell/app/ADocWindowButton.h"

// The minimise button of the title bar.
class ADocMinimizeButton : public ADocWindowButton
{
public:
    ADocMinimizeButton() : ADocWindowButton("doc minimize button", "minoff", "minhilit", "minpress") {}
};
