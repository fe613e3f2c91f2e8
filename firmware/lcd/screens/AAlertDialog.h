#pragma once

#include "firmware/lcd/screens/AModalDialog.h"

// A modal dialog on the highest plane, above every plain modal dialog whatever the order in
// which they were shown. Its subclasses add the message and the buttons.
class AAlertDialog : public AModalDialog
{
public:
    AAlertDialog();
    ~AAlertDialog() override;
};
