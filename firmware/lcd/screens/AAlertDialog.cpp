/*
 * Raises each alert dialog to the alert plane as it is built.
 */
#include "firmware/lcd/screens/AAlertDialog.h"

AAlertDialog::AAlertDialog()
{
    SetZOrder(kAlertPlane);
}

AAlertDialog::~AAlertDialog() = default;
