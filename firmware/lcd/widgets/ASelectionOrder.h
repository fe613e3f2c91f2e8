#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class AScreenWidget;

// The order in which the cursor walks through a screen's selectable widgets. Steps pass
// over disabled widgets and never wrap at the ends. The widgets are not owned.
class ASelectionOrder
{
public:
    ASelectionOrder() = default;
    // An order of n null entries.
    explicit ASelectionOrder(int n);
    virtual ~ASelectionOrder() = default;

    // The order becomes [first, last); the current entry is the first one equal to
    // selected, or the first entry when selected is not among them.
    void InitializeSelectionOrder(AScreenWidget** first, AScreenWidget** last, AScreenWidget* selected);

    // Moves n enabled widgets forwards (n > 0) or backwards (n < 0), stopping at the ends,
    // and answers the widget now current; null for an empty order.
    AScreenWidget* NextSelection(int32_t n);

    // The current widget; null for an empty order.
    AScreenWidget* SelectedWidget() const;
    int32_t SelectionOrderSize() const { return static_cast<int32_t>(fOrder.size()); }

private:
    std::vector<AScreenWidget*> fOrder;
    std::size_t fCurrent = 0;
};
