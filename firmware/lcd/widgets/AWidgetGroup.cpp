/*
 * Keeps an unowned list of widgets without duplicates and passes selection, drawing and visibility
 * to each non-null member in list order.
 */
#include "firmware/lcd/widgets/AWidgetGroup.h"

#include <algorithm>

#include "firmware/lcd/widgets/AScreenWidget.h"

bool AWidgetGroup::AddWidget(AScreenWidget* widget)
{
    // Answers true when the widget is already a member and was not added again, and false when it
    // has just been appended.
    if (std::find(fWidgets.begin(), fWidgets.end(), widget) != fWidgets.end())
        return true;
    fWidgets.push_back(widget);
    return false;
}

void AWidgetGroup::RemoveWidget(AScreenWidget* widget)
{
    fWidgets.erase(std::remove(fWidgets.begin(), fWidgets.end(), widget), fWidgets.end());
}

void AWidgetGroup::SelectWidget(AScreenWidget* widget)
{
    for (AScreenWidget* member : fWidgets)
    {
        // Each member is told whether it is the chosen one, so passing null or a non-member
        // deselects them all.
        if (member != nullptr)
            member->Select(member == widget);
    }
}

void AWidgetGroup::Draw(ADisplay& display)
{
    for (AScreenWidget* member : fWidgets)
    {
        if (member != nullptr)
            member->Draw(display);
    }
}

void AWidgetGroup::SetVisible(bool visible)
{
    for (AScreenWidget* member : fWidgets)
    {
        if (member != nullptr)
            member->SetVisible(visible);
    }
}
