#pragma once

#include <vector>

class ADisplay;
class AScreenWidget;

// A plain list of widgets that are drawn, shown or hidden together and in which one
// member can be selected exclusively. The group owns none of them.
class AWidgetGroup
{
public:
    AWidgetGroup() = default;

    // Appends the widget unless it is already a member. Answers true when it already was
    // (nothing changes) and false when it was appended.
    bool AddWidget(AScreenWidget* widget);
    // Removes every entry equal to the widget.
    void RemoveWidget(AScreenWidget* widget);
    // Select(true) on the member equal to the widget, Select(false) on all others.
    void SelectWidget(AScreenWidget* widget);
    void Draw(ADisplay& display);
    void SetVisible(bool visible);

    int Size() const { return static_cast<int>(fWidgets.size()); }

private:
    std::vector<AScreenWidget*> fWidgets;
};
