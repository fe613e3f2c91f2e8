#pragma once

#include "firmware/lcd/widgets/AImageWidget.h"
#include "firmware/lcd/display/ARange.h"
#include "firmware/lcd/controls/AScreenControl.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "base/files/AFilesystem.h"

// The storage-location control of the screen header: the chosen store's icon followed by its
// short name (its name when it has none), or "All" when no single store is chosen. Steps
// through the registered stores in the registry's order; the first store of that order is
// never offered by stepping, the cycle runs over "All" and the second to the last store.
class AScreenFilesystem : public AScreenControl
{
public:
    AScreenFilesystem(const ARect& bounds, AScreenWidget* parent);
    ~AScreenFilesystem() override;

    // The selection that stands for all stores: the invalid filesystem.
    AFilesystem AllFilesystems() const;
    bool AllSelected() const;
    AFilesystem Selection() const { return fSelection; }
    void Select(const AFilesystem& filesystem);
    // Selection as a widget (the selection frame).
    using AScreenWidget::Select;
    // Forward from "All": second, third, ..., last, "All"; backward the other way. A selection
    // equal to the first store steps to "All". With fewer than two stores "All" stays.
    void Next();
    void Previous();
    // [0, number of registered stores].
    ARange Range() const;

    // Whether the name belongs to the hit area and layout; moves `r` (the title's rectangle):
    // shown, its left edge becomes the name's right edge and it loses the name's width; hidden,
    // its left edge becomes the icon's right edge and it gains the name's width.
    void ShowLocationName(bool show, ARect& r);
    bool LocationNameIsVisible() const { return fShowLocationName; }
    ARect IconBounds() const { return fIcon.Bounds(); }

    // Marks the selector, its icon and its name dirty.
    void SetDirty() override;
    // The selector itself when the point lies in the whole control (the icon alone while the
    // name is hidden); null otherwise.
    AScreenWidget* ScreenWidgetAtPoint(const APoint& point) const override;
    void Draw(ADisplay& display) override;

    const AImageWidget& Icon() const { return fIcon; }
    const AScreenText& LocationName() const { return fLocationName; }

private:
    AFilesystem fSelection;
    bool fShowLocationName = true;
    AImageWidget fIcon;
    AScreenText fLocationName;
};
