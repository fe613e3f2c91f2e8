/*
 * Keeps a tree of screen widgets linked both ways, each child pointing to its parent and each
 * parent listing its children, and keeps those links matched through AddChild, RemoveChild,
 * assignment and destruction without owning any widget. Every setter that changes the look goes
 * through SetDirty, which sets the atomic flag and broadcasts the widget's bounds as a dirty
 * rectangle. Draw applies the colours and, when dirty, paints the erase, frame, 3-D look and
 * selection frame in that order, each over the one before; clearing the flag is left to the
 * subclass's Draw. Hit testing and identifier lookup walk the tree depth first in child order.
 */
#include "firmware/lcd/widgets/AScreenWidget.h"

#include <algorithm>

#include "base/messages/ABroadcaster.h"
#include "base/messages/AEnvelope.h"
#include "firmware/lcd/display/ARectMessage.h"
#include "firmware/lcd/display/ADisplay.h"

AScreenWidget::AScreenWidget(const ARect& bounds, AScreenWidget* parent, DisplayColors color,
                             DisplayColors eraseColor, DisplayColors textColor)
    : fBounds(bounds)
{
    if (parent != nullptr)
        parent->AddChild(this);
    // Each setter below calls SetDirty as well, so a new widget broadcasts its bounds several
    // times while it is built.
    RedrawAll();
    SetEraseColor(eraseColor);
    SetColor(color);
    SetFrameColor(kDisplayColorNavy);
    SetSelectionColor(kDisplayColorWhite);
    SetTextColor(textColor);
    SetHas3dLook(false);
    SetIdentifier(kNoIdentifier);
}

AScreenWidget::AScreenWidget(const AScreenWidget& source) : AScreenWidget(ARect())
{
    *this = source;
}

AScreenWidget& AScreenWidget::operator=(const AScreenWidget& source)
{
    if (this == &source)
        return *this;

    if (source.fParent != nullptr && source.fParent != this)
        source.fParent->AddChild(this);

    // The source's children come over to this widget. A child has one parent, so it leaves
    // the source's list; the children this widget held before are orphaned.
    ChildList adopted = source.fChildren;
    // A widget that was one of the source's own children cannot adopt itself, so it is dropped
    // from the list it takes over.
    adopted.erase(std::remove(adopted.begin(), adopted.end(), this), adopted.end());
    for (AScreenWidget* child : fChildren)
    {
        // Only former children that are not coming back are orphaned; one that is also in the
        // adopted list keeps its link and is added again below.
        if (child->fParent == this && std::find(adopted.begin(), adopted.end(), child) == adopted.end())
            child->fParent = nullptr;
    }
    fChildren.clear();
    for (AScreenWidget* child : adopted)
    {
        // Each adopted child is taken out of whichever widget its parent pointer names. With
        // source children [A, B] pointing at the source, the source ends with an empty list and
        // this widget with [A, B].
        if (child->fParent != nullptr && child->fParent != this)
            child->fParent->RemoveChildEverywhere(child);
        child->fParent = this;
        fChildren.push_back(child);
    }

    CopySettingsFrom(source);
    // RedrawAll marks the adopted subtree dirty too, so all of it is repainted at the copied
    // bounds.
    RedrawAll();
    return *this;
}

AScreenWidget::~AScreenWidget()
{
    // RemoveChildEverywhere drops every entry for this widget, so the parent keeps no pointer to
    // it even when it was listed twice.
    if (fParent != nullptr)
        fParent->RemoveChildEverywhere(this);
    for (AScreenWidget* child : fChildren)
    {
        // Only children that still point here are orphaned; one that has moved to another parent
        // keeps that link.
        if (child->fParent == this)
            child->fParent = nullptr;
    }
    fChildren.clear();
}

void AScreenWidget::SetBounds(const ARect& bounds)
{
    fBounds = bounds;
    // Children hear of the change before this widget broadcasts, so a subclass can lay them out
    // again in ParentBoundsChanged; the broadcast carries the new bounds.
    for (AScreenWidget* child : fChildren)
        child->ParentBoundsChanged();
    SetDirty();
}

void AScreenWidget::Draw(ADisplay& display)
{
    // Colours are applied even when the widget is clean, so a subclass that draws after this call
    // finds its colours set on the display.
    ApplyColors(display);
    if (!fDirty)
        return;
    // With erasing off, the frame and lines are drawn over whatever the area already shows.
    if (fErase)
        display.EraseRect(fBounds);
    DrawFrame(display);
    Draw3dLook(display);
    DrawSelectionFrame(display);
}

void AScreenWidget::SetDirty()
{
    fDirty = true;
    // The broadcast goes out on every call, even when the flag was already set, so listeners may
    // get the same rectangle many times.
    ABroadcaster::BroadcastMessage(kMsgDirtyRect, AEnvelope(new ARectMessage(fBounds)));
}

void AScreenWidget::Select(bool selected)
{
    fSelected = selected;
    SetDirty();
}

AScreenWidget* AScreenWidget::ScreenWidgetAtPoint(const APoint& point) const
{
    // An invisible widget hides its whole subtree. A child is only tested inside its parent's
    // bounds, so any part of a child lying outside them cannot be hit.
    if (!fVisible || !fBounds.Contains(point))
        return nullptr;
    // Children are tried in list order and the deepest hit wins; the widget itself is returned
    // only when no child contains the point.
    for (AScreenWidget* child : fChildren)
    {
        if (AScreenWidget* hit = child->ScreenWidgetAtPoint(point))
            return hit;
    }
    return const_cast<AScreenWidget*>(this);
}

bool AScreenWidget::MouseDragsAreProportionalToBounds()
{
    return false;
}

int32_t AScreenWidget::MouseDragProportion()
{
    return 300;
}

bool AScreenWidget::IsDragable()
{
    return false;
}

bool AScreenWidget::MouseDrag(const APoint&)
{
    return false;
}

bool AScreenWidget::MouseDown(const APoint&)
{
    return false;
}

bool AScreenWidget::MouseUp(const APoint&)
{
    return false;
}

void AScreenWidget::ParentBoundsChanged()
{
}

void AScreenWidget::CopySettingsFrom(const AScreenWidget& source)
{
    // Read everything first: SetBounds is virtual and may touch the source when it is a
    // part of this widget.
    const ARect bounds = source.fBounds;
    const bool erase = source.fErase;
    const DisplayColors eraseColor = source.fEraseColor;
    const DisplayColors color = source.fColor;
    const DisplayColors frameColor = source.fFrameColor;
    const bool framed = source.fFramed;
    const int frameLineWidth = source.fFrameLineWidth;
    const DisplayColors selectionColor = source.fSelectionColor;
    const DisplayColors textColor = source.fTextColor;
    const bool look3d = source.f3dLook;
    const int32_t identifier = source.fIdentifier;

    // SetBounds runs first and, being virtual, lets a subclass lay out or notify its children. It
    // also marks the widget dirty, which covers Frame and SetIdentifier below, since neither of
    // them does.
    SetBounds(bounds);
    SetErase(erase);
    SetEraseColor(eraseColor);
    SetColor(color);
    SetFrameColor(frameColor);
    Frame(framed, frameLineWidth);
    SetSelectionColor(selectionColor);
    SetTextColor(textColor);
    SetHas3dLook(look3d);
    SetIdentifier(identifier);
}

void AScreenWidget::SetVisible(bool visible)
{
    fVisible = visible;
    SetDirty();
}

void AScreenWidget::SetColor(DisplayColors color)
{
    fColor = color;
    SetDirty();
}

void AScreenWidget::SetEraseColor(DisplayColors color)
{
    fEraseColor = color;
    SetDirty();
}

void AScreenWidget::SetFrameColor(DisplayColors color)
{
    fFrameColor = color;
    SetDirty();
}

void AScreenWidget::SetSelectionColor(DisplayColors color)
{
    fSelectionColor = color;
    SetDirty();
}

void AScreenWidget::SetTextColor(DisplayColors color)
{
    fTextColor = color;
    SetDirty();
}

void AScreenWidget::SetHas3dLook(bool on)
{
    f3dLook = on;
    SetDirty();
}

void AScreenWidget::Frame(bool framed, int lineWidth)
{
    fFramed = framed;
    fFrameLineWidth = lineWidth;
}

void AScreenWidget::AddChild(AScreenWidget* child)
{
    if (child == nullptr || child == this)
        return;
    // A widget has one parent: one that moves here leaves the list of its former parent.
    if (child->fParent != nullptr && child->fParent != this)
        child->fParent->RemoveChildEverywhere(child);
    child->fParent = this;
    fChildren.push_back(child);
    // std::unique only merges neighbouring entries, so it merges the new entry only when the child
    // was already the last one in the list.
    fChildren.erase(std::unique(fChildren.begin(), fChildren.end()), fChildren.end());
}

void AScreenWidget::RemoveChild(AScreenWidget* child)
{
    auto found = std::find(fChildren.begin(), fChildren.end(), child);
    if (found == fChildren.end())
        return;
    fChildren.erase(found);
    // A child no longer listed here must not point back at this widget, or it would
    // reach a dead parent when it is destroyed later.
    if (child->fParent == this && std::find(fChildren.begin(), fChildren.end(), child) == fChildren.end())
        child->fParent = nullptr;
}

void AScreenWidget::RemoveChildEverywhere(AScreenWidget* child)
{
    // Removes every entry for the child and leaves its parent pointer alone; callers set or clear
    // that pointer themselves.
    fChildren.erase(std::remove(fChildren.begin(), fChildren.end(), child), fChildren.end());
}

AScreenWidget* AScreenWidget::WidgetWithIdentifier(int32_t identifier) const
{
    // Looking up kNoIdentifier finds the first widget, in this order, that has no identifier.
    if (fIdentifier == identifier)
        return const_cast<AScreenWidget*>(this);
    for (AScreenWidget* child : fChildren)
    {
        if (AScreenWidget* found = child->WidgetWithIdentifier(identifier))
            return found;
    }
    return nullptr;
}

void AScreenWidget::RedrawAll()
{
    SetDirty();
    // Parents broadcast before their children, each with its own bounds.
    for (AScreenWidget* child : fChildren)
        child->RedrawAll();
}

void AScreenWidget::ApplyColors(ADisplay& display) const
{
    display.SetColor(fColor);
    display.SetEraseColor(fEraseColor);
    display.SetTextColor(fTextColor);
}

void AScreenWidget::DrawFrame(ADisplay& display) const
{
    if (!fFramed)
        return;
    // The state is saved and restored so the frame's line width and colour do not carry over to
    // the drawing that follows.
    const ADisplayState saved = display.State();
    display.SetLineWidth(fFrameLineWidth);
    display.SetColor(fFrameColor);
    display.FrameRect(fBounds);
    display.SetState(saved);
}

void AScreenWidget::Draw3dLook(ADisplay& display) const
{
    if (!f3dLook)
        return;
    const ADisplayState saved = display.State();
    // The lines sit inside any frame. With a frame of width 2 on bounds whose left is 10 and top
    // is 20, the top line starts at (12, 22).
    const int d = fFramed ? fFrameLineWidth : 0;
    display.SetLineWidth(1);
    display.SetColor(kDisplayColorSlateBlue);
    display.MoveTo(APoint(fBounds.Left() + d, fBounds.Top() + d));
    display.LineTo(APoint(fBounds.Left() + fBounds.Width() - d, fBounds.Top() + d));
    display.SetColor(kDisplayColorBlack);
    // The black bottom line is drawn at Bottom() - d - 1, one row above the inner edge of the
    // frame.
    display.MoveTo(APoint(fBounds.Left() + d, fBounds.Bottom() - d - 1));
    display.LineTo(APoint(fBounds.Right() - d, fBounds.Bottom() - d - 1));
    display.SetState(saved);
}

void AScreenWidget::DrawSelectionFrame(ADisplay& display) const
{
    if (!fSelected)
        return;
    const ADisplayState saved = display.State();
    // The selection frame always uses line width 1 on the outer bounds, over any frame drawn
    // before it.
    display.SetLineWidth(1);
    display.SetColor(fSelectionColor);
    display.FrameRect(fBounds);
    display.SetState(saved);
}
