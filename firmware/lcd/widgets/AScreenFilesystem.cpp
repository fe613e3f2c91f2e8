/*
 * Drives the header's storage-location selector from the file store's current set of filesystems.
 * The set is fetched anew at every step, so stores that appear or vanish are picked up. Select is
 * the single place that updates the icon and the name. Next and Previous find the neighbour in the
 * set and call Select. SetDirty marks the parts along with the selector, and Draw paints the
 * control, the icon, the name and the selection frame in that order.
 */
#include "firmware/lcd/widgets/AScreenFilesystem.h"

#include "base/files/AFileStore.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace
{
    std::set<AFilesystem> RegisteredStores()
    {
        // With no current file store the set is empty, so stepping does nothing and Range is [0,
        // 0].
        if (const AFileStore* store = AFileStore::Current())
            return store->GetFilesystems();
        return std::set<AFilesystem>();
    }

    const int kIconWidth = 34;
    const int kNameWidth = 60;
}

AScreenFilesystem::AScreenFilesystem(const ARect& bounds, AScreenWidget* parent)
    : AScreenControl(bounds, ARange(0, 0), 0, parent),
      fIcon(ARect(bounds.Left(), bounds.Top(), kIconWidth, bounds.Height()), std::string(), this),
      fLocationName(ARect(bounds.Left() + kIconWidth, bounds.Top(), kNameWidth, bounds.Height()), "All", this)
{
    ARect scratch;
    // The scratch rectangle only receives the layout change; the call is made for its flag and its
    // dirty marking.
    ShowLocationName(true, scratch);
    Select(AllFilesystems());
    fIcon.SetErase(true);
    fIcon.SetEraseColor(kDisplayColorBlack);
    fLocationName.SetErase(true);
    fLocationName.SetEraseColor(kDisplayColorBlack);
    fLocationName.SetTextSizeInPixels(16);
    fLocationName.SetTextColor(kDisplayColorGray);
}

AScreenFilesystem::~AScreenFilesystem() = default;

AFilesystem AScreenFilesystem::AllFilesystems() const
{
    return AFilesystem::kInvalidFilesystem;
}

bool AScreenFilesystem::AllSelected() const
{
    return fSelection == AFilesystem::kInvalidFilesystem;
}

void AScreenFilesystem::Select(const AFilesystem& filesystem)
{
    fSelection = filesystem;
    if (const AImage* image = fSelection.LocationImage())
        fIcon.SetImage(image);
    else
        fIcon.SetImage(std::string());
    if (AllSelected())
        fLocationName.SetText("All");
    else
        fLocationName.SetText(fSelection.GetShortName().empty() ? fSelection.GetName() : fSelection.GetShortName());
    SetDirty();
}

void AScreenFilesystem::Next()
{
    const std::set<AFilesystem> stores = RegisteredStores();
    if (stores.empty())
        return;
    const auto second = std::next(stores.begin());
    // The search starts at the second store, so the first store is never found and is treated like
    // an unknown selection.
    const auto found = std::find(second, stores.end(), fSelection);
    if (found == stores.end() || std::next(found) == stores.end())
    {
        // Example with stores A, B, C: All steps to B, B to C, and C or A to All. With only A,
        // second is the end and All stays.
        if (AllSelected() && second != stores.end())
            Select(*second);
        else
            Select(AllFilesystems());
    }
    else
    {
        Select(*std::next(found));
    }
    SetDirty();
}

void AScreenFilesystem::Previous()
{
    const std::set<AFilesystem> stores = RegisteredStores();
    if (stores.empty())
        return;
    const auto second = std::next(stores.begin());
    const auto found = std::find(second, stores.end(), fSelection);
    if (found == stores.end() || found == second)
    {
        // Example with stores A, B, C: All steps back to C, B to All, and C to B.
        if (AllSelected() && second != stores.end())
            Select(*std::prev(stores.end()));
        else
            Select(AllFilesystems());
    }
    else
    {
        Select(*std::prev(found));
    }
    SetDirty();
}

ARange AScreenFilesystem::Range() const
{
    // Counts every registered store, including the first, which stepping never offers.
    return ARange(0, static_cast<int32_t>(RegisteredStores().size()));
}

void AScreenFilesystem::ShowLocationName(bool show, ARect& r)
{
    fShowLocationName = show;
    if (show)
    {
        r.fOrigin.fX = fLocationName.Bounds().Right();
        r.fSize.fWidth -= fLocationName.Bounds().Width();
    }
    else
    {
        r.fOrigin.fX = fIcon.Bounds().Right();
        r.fSize.fWidth += fLocationName.Bounds().Width();
    }
    SetDirty();
}

void AScreenFilesystem::SetDirty()
{
    AScreenWidget::SetDirty();
    fLocationName.SetDirty();
    fIcon.SetDirty();
}

AScreenWidget* AScreenFilesystem::ScreenWidgetAtPoint(const APoint& point) const
{
    const ARect area = fShowLocationName ? Bounds() : fIcon.Bounds();
    return area.Contains(point) ? const_cast<AScreenFilesystem*>(this) : nullptr;
}

void AScreenFilesystem::Draw(ADisplay& display)
{
    if (!IsDirty())
        return;
    AScreenControl::Draw(display);
    fIcon.Draw(display);
    fLocationName.Draw(display);
    DrawSelectionFrame(display);
    ClearDirty();
}
