#pragma once

#include "desktop/shell/ADocWindowButton.h"

// The minimise button of the title bar.
class ADocMinimizeButton : public ADocWindowButton
{
public:
    ADocMinimizeButton() : ADocWindowButton("doc minimize button", "minoff", "minhilit", "minpress") {}
};
