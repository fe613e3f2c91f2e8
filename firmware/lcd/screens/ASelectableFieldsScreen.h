#pragma once

#include "firmware/lcd/screens/AScreen.h"
#include "firmware/lcd/widgets/AWidgetGroup.h"

class AScreenWidget;

// A screen whose fields (the members of fSelectionGroup) share one selection with the soft keys:
// selecting a field deselects the keys and the other fields, selecting a key deselects the fields.
class ASelectableFieldsScreen : public AScreen
{
public:
    ASelectableFieldsScreen();
    ~ASelectableFieldsScreen() override;

    using AScreen::SelectFButton;
    // An index of 0 or more also deselects the fields.
    void SelectFButton(FButtonIndex index) override;

protected:
    // Selects the field alone (no soft key either), or deselects it and nothing else.
    void SelectField(AScreenWidget& field, bool on);

    // The fields; the group owns none of them.
    AWidgetGroup fSelectionGroup;
};
