/*
 * Lets a screen's fields and its soft keys share one selection: selecting either side clears the
 * other before the base class or the group selects.
 */
#include "firmware/lcd/screens/ASelectableFieldsScreen.h"

#include "firmware/lcd/widgets/AScreenWidget.h"

ASelectableFieldsScreen::ASelectableFieldsScreen() = default;

ASelectableFieldsScreen::~ASelectableFieldsScreen() = default;

void ASelectableFieldsScreen::SelectFButton(FButtonIndex index)
{
    // A negative index leaves the fields alone, which is what lets SelectField clear the keys
    // without clearing the field group.
    if (index >= 0)
    {
        DeselectFButtons();
        fSelectionGroup.SelectWidget(nullptr);
    }
    AScreen::SelectFButton(index);
}

void ASelectableFieldsScreen::SelectField(AScreenWidget& field, bool on)
{
    if (on)
    {
        // A negative index takes the base path only, so the group's selection is left for the next
        // line.
        SelectFButton(static_cast<FButtonIndex>(-1));
        fSelectionGroup.SelectWidget(&field);
    }
    else
    {
        field.Select(false);
    }
}
