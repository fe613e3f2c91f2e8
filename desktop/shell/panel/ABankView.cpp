/*
 * Builds the bank up and bank down keys, each invoking its bank command through the base class,
 * and stacks them one above the other.
 */
#include "desktop/shell/panel/ABankView.h"
#include "desktop/shell/panel/TandorCommandId.h"

ABankView::ABankView() : ACommandKeysView("bank view")
{
    fBankUpButton = AddImageKey("bank up button", "bankup", "BANK +", kCommandBankUp);
    fBankDownButton = AddImageKey("bank down button", "bankdown", "BANK -", kCommandBankDown);
    setSize(50, 70);
}

void ABankView::resized()
{
    fBankUpButton->setBounds(-2, -4, 55, 37);
    fBankDownButton->setBounds(-2, 33, 55, 48);
}
