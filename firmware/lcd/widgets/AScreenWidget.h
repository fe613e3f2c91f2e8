#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "firmware/lcd/display/APoint.h"
#include "firmware/lcd/display/ARect.h"
#include "firmware/lcd/display/DisplayColors.h"

class ADisplay;

// A retained LCD widget: bounds in display coordinates, a parent, an ordered list of
// children, colours, frame, 3-D look, selection frame, visibility and a dirty flag.
// A widget owns neither its parent nor its children. Whenever it becomes dirty it
// broadcasts its bounds (kMsgDirtyRect) so the LCD component repaints that area.
// The dirty flag is atomic: lights and meters are marked dirty from the port timer's and
// the broadcaster's threads while the firmware thread draws.
class AScreenWidget
{
public:
    using ChildList = std::vector<AScreenWidget*>;
    using ChildIterator = ChildList::iterator;
    using ConstChildIterator = ChildList::const_iterator;

    // The identifier of a widget that has none: the bit pattern 0xEFFFFFFF, a negative
    // 32-bit value on every platform.
    static constexpr int32_t kNoIdentifier = -0x10000001;

    explicit AScreenWidget(const ARect& bounds, AScreenWidget* parent = nullptr,
                           DisplayColors color = kDisplayColorNavy,
                           DisplayColors eraseColor = kDisplayColorBlack,
                           DisplayColors textColor = kDisplayColorWhite);
    // Empty bounds and no parent, then assigned from the source.
    AScreenWidget(const AScreenWidget& source);
    AScreenWidget& operator=(const AScreenWidget& source);

    // Leaves the parent's child list and orphans the children (they are not deleted).
    virtual ~AScreenWidget();

    virtual void SetBounds(const ARect& bounds);
    virtual void Draw(ADisplay& display);
    virtual void SetDirty();
    virtual void Select(bool selected);
    virtual AScreenWidget* ScreenWidgetAtPoint(const APoint& point) const;
    virtual bool MouseDragsAreProportionalToBounds();
    virtual int32_t MouseDragProportion();
    virtual bool IsDragable();
    virtual bool MouseDrag(const APoint& point);
    virtual bool MouseDown(const APoint& point);
    virtual bool MouseUp(const APoint& point);
    virtual void ParentBoundsChanged();

    // Copies bounds, erase, colours, frame, 3-D look and identifier (not the enabled,
    // selected and visible flags, the parent or the children).
    void CopySettingsFrom(const AScreenWidget& source);

    // Setters that mark the widget dirty (and so broadcast its bounds).
    void SetVisible(bool visible);
    void SetColor(DisplayColors color);
    void SetEraseColor(DisplayColors color);
    void SetFrameColor(DisplayColors color);
    void SetSelectionColor(DisplayColors color);
    void SetTextColor(DisplayColors color);
    void SetHas3dLook(bool on);

    // Setters that do not mark the widget dirty.
    void Enable(bool enabled) { fEnabled = enabled; }
    void SetErase(bool erase) { fErase = erase; }
    void Frame(bool framed, int lineWidth);
    void SetIdentifier(int32_t identifier) { fIdentifier = identifier; }
    // Sets the parent pointer only; no child list is touched.
    void SetParent(AScreenWidget* parent) { fParent = parent; }

    const ARect& Bounds() const { return fBounds; }
    int32_t Identifier() const { return fIdentifier; }
    bool IsDirty() const { return fDirty; }
    bool ShouldErase() const { return fErase; }
    bool Enabled() const { return fEnabled; }
    bool Selected() const { return fSelected; }
    bool Framed() const { return fFramed; }
    int FrameLineWidth() const { return fFrameLineWidth; }
    bool Has3dLook() const { return f3dLook; }
    bool IsVisible() const { return fVisible; }
    DisplayColors Color() const { return fColor; }
    DisplayColors EraseColor() const { return fEraseColor; }
    DisplayColors FrameColor() const { return fFrameColor; }
    DisplayColors SelectionColor() const { return fSelectionColor; }
    DisplayColors TextColor() const { return fTextColor; }
    AScreenWidget* Parent() const { return fParent; }
    int ChildCount() const { return static_cast<int>(fChildren.size()); }
    ChildIterator ChildrenStart() { return fChildren.begin(); }
    ChildIterator ChildrenEnd() { return fChildren.end(); }
    ConstChildIterator ChildrenStart() const { return fChildren.begin(); }
    ConstChildIterator ChildrenEnd() const { return fChildren.end(); }

    // Makes this widget the child's parent and appends it; runs of equal adjacent
    // entries collapse to one.
    void AddChild(AScreenWidget* child);
    // Removes the first entry equal to the child; the child's parent is not touched.
    void RemoveChild(AScreenWidget* child);
    // This widget when it carries the identifier, else the first match among the
    // children (depth first, in order); null when none does. Visibility is ignored.
    AScreenWidget* WidgetWithIdentifier(int32_t identifier) const;
    // Marks this widget and its whole subtree dirty, parents before children.
    void RedrawAll();

    // Drawing helpers for subclasses.
    void ApplyColors(ADisplay& display) const;
    void DrawFrame(ADisplay& display) const;
    void Draw3dLook(ADisplay& display) const;
    void DrawSelectionFrame(ADisplay& display) const;

    // Clears the dirty flag without broadcasting; a widget's own Draw calls it when it
    // has drawn.
    void ClearDirty() { fDirty = false; }

private:
    void RemoveChildEverywhere(AScreenWidget* child);

    ARect fBounds;
    int32_t fIdentifier = kNoIdentifier;
    std::atomic<bool> fDirty{true};
    bool fErase = false;
    bool fEnabled = true;
    bool fSelected = false;
    bool fFramed = false;
    int fFrameLineWidth = 1;
    bool f3dLook = false;
    DisplayColors fColor = kDisplayColorNavy;
    DisplayColors fEraseColor = kDisplayColorBlack;
    DisplayColors fFrameColor = kDisplayColorNavy;
    DisplayColors fSelectionColor = kDisplayColorWhite;
    DisplayColors fTextColor = kDisplayColorWhite;
    AScreenWidget* fParent = nullptr;
    ChildList fChildren;
    bool fVisible = true;
};
