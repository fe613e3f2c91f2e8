/*
 * Puts each alert dialog on the alert z-order plane when it is made.
 */
#include "firmware/lcd/AAlertDialog.h"

AAlertDialog::AAlertDialog()
{
    SetZOrder(kAlertPlane);
}

AAlertDialog::~AAlertDialog() = default;
