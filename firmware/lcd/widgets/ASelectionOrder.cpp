/*
 * Holds the cursor's ordered list of widgets and an index into it. InitializeSelectionOrder fills
 * both, NextSelection steps the index over enabled entries, and SelectedWidget reads it.
 */
#include "firmware/lcd/widgets/ASelectionOrder.h"

#include <algorithm>

#include "firmware/lcd/widgets/AScreenWidget.h"

// A negative n gives an empty order.
ASelectionOrder::ASelectionOrder(int n) : fOrder(static_cast<std::size_t>(std::max(n, 0)), nullptr)
{
}

void ASelectionOrder::InitializeSelectionOrder(AScreenWidget** first, AScreenWidget** last,
                                               AScreenWidget* selected)
{
    // A null or reversed range leaves the order empty, and the current index of 0 then finds no
    // widget.
    if (first == nullptr || last == nullptr || last < first)
        fOrder.clear();
    else
        fOrder.assign(first, last);
    auto found = std::find(fOrder.begin(), fOrder.end(), selected);
    fCurrent = found == fOrder.end() ? 0 : static_cast<std::size_t>(found - fOrder.begin());
}

AScreenWidget* ASelectionOrder::NextSelection(int32_t n)
{
    if (fOrder.empty())
        return nullptr;
    if (fCurrent >= fOrder.size())
        fCurrent = 0;

    const bool forwards = n >= 0;
    const std::size_t stop = forwards ? fOrder.size() - 1 : 0;
    // Widening to 64 bits lets n = INT32_MIN be negated without overflow.
    int64_t count = forwards ? int64_t(n) : -int64_t(n);
    std::size_t accepted = fCurrent;

    while (count > 0 && fCurrent != stop)
    {
        fCurrent = forwards ? fCurrent + 1 : fCurrent - 1;
        AScreenWidget* widget = fOrder[fCurrent];
        if (widget != nullptr && widget->Enabled())
        {
            accepted = fCurrent;
            --count;
        }
    }
    // When the walk reaches the end, it falls back to the last enabled entry it passed. With [A,
    // B, disabled C], current A and n = 5, it steps to C and ends on B.
    if (fCurrent == stop)
        fCurrent = accepted;
    return fOrder[fCurrent];
}

AScreenWidget* ASelectionOrder::SelectedWidget() const
{
    return fCurrent < fOrder.size() ? fOrder[fCurrent] : nullptr;
}
