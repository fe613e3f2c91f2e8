/*
 * Shows the bank up and bank down image keys stacked in a 50 by 70 view, each placed slightly
 * beyond its share.
 */
#include "desktop/shell/ABankView.h"

ABankView::ABankView() : ACommandKeysView("bank view")
{
    fBankUpButton = AddImageKey("bank up button", "bankup", "BANK +", 0x3200);
    fBankDownButton = AddImageKey("bank down button", "bankdown", "BANK -", 0x3201);
    setSize(50, 70);
}

void ABankView::resized()
{
    fBankUpButton->setBounds(-2, -4, 55, 37);
    fBankDownButton->setBounds(-2, 33, 55, 48);
}
