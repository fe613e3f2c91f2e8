/*
 * Routes pointer, key and drop input on the simulated LCD to the firmware, and repaints the LCD
 * from the firmware's broadcasts. Mouse callbacks only capture coordinates and queue a Down, Drag
 * or Up call on the firmware's event thread. That call hit-tests the top screen's widgets through
 * WithTopScreen, calls them in widget-local coordinates and dispatches MouseDown, Data and Redraw
 * events in order. A shared Pointer record carries the press state from one of those calls to the
 * next. Broadcasts from any thread collect dirty rectangles under a lock and raise a change
 * message, so the repaint itself runs on the GUI thread.
 */
#include "desktop/shell/panel/ASimLCD.h"

#include "desktop/shell/app/AFirmwareLink.h"
#include "desktop/shell/library/AMultiRootFileTreeView.h"
#include "base/messages/ABroadcaster.h"
#include "base/files/AFileMessage.h"
#include "firmware/core/events/HostKeyModifiers.h"
#include "firmware/core/firmware/AFirmware.h"
#include "base/errors/AImplementationException.h"
#include "firmware/lcd/display/ARectMessage.h"
#include "firmware/lcd/screens/AScreen.h"
#include "firmware/lcd/widgets/AScreenWidget.h"

#include <cmath>

namespace
{
    // Always queues, whichever thread calls; key presses arrive on the GUI thread and go through
    // here.
    void Post(FirmwareEventType type, const void* data, uint32_t modifiers)
    {
        AFirmware::getInstance()->AddEvent(AFirmwareEvent(type, data, 0, nullptr, modifiers));
    }

    // From a call run by the event thread: dispatched at once, so the handlers see the events in
    // the order of the presses; queued when no event thread runs.
    void Dispatch(FirmwareEventType type, const void* data, uint32_t modifiers)
    {
        AFirmware* firmware = AFirmware::getInstance();
        const AFirmwareEvent event(type, data, 0, nullptr, modifiers);
        if (firmware->OnEventThread())
            firmware->DistributeEvent(event);
        else
            firmware->AddEvent(event);
    }

    // Hit-tests and sends MouseDown inside WithTopScreen, with the point made local to the widget:
    // a click at (120, 50) on a widget whose bounds start at (100, 40) reaches it as (20, 10).
    // sendEvent ends false when there is no screen or no widget, or when the widget has no
    // identifier and cannot be dragged.
    int32_t Click(int x, int y, bool& sendEvent)
    {
        sendEvent = false;
        return AFirmware::getInstance()->WithTopScreen([&](AScreen* screen) -> int32_t {
            AScreenWidget* widget = screen != nullptr ? screen->ScreenWidgetAtPoint(APoint(x, y)) : nullptr;
            if (widget == nullptr)
                return AScreenWidget::kNoIdentifier;
            const ARect& bounds = widget->Bounds();
            widget->MouseDown(APoint(x - bounds.Left(), y - bounds.Top()));
            sendEvent = widget->Identifier() != AScreenWidget::kNoIdentifier || widget->IsDragable();
            return widget->Identifier();
        });
    }

    void Down(ASimLCD::Pointer& pointer, int x, int y)
    {
        // clickPosted is written through the reference inside Click, so it already holds the hit
        // result when tested below.
        pointer.tracked = Click(x, y, pointer.clickPosted);
        if (pointer.clickPosted)
        {
            // Both Y values are reset here: pressY anchors the absolute drag position and lastY
            // the per-sample delta.
            pointer.lastY = y;
            pointer.pressY = y;
            Dispatch(MouseDown, AFirmwareEvent::IntData(pointer.tracked), kNoModifiers);
        }
        // A widget that cannot be dragged is untracked at once, after it has had its MouseDown, so
        // the later Drag and Up samples of this press leave it alone.
        if (pointer.tracked != AScreenWidget::kNoIdentifier)
        {
            const int32_t tracked = pointer.tracked;
            const bool dragable = AFirmware::getInstance()->WithTopScreen([tracked](AScreen* screen) {
                AScreenWidget* widget = screen != nullptr ? screen->WidgetWithIdentifier(tracked) : nullptr;
                return widget != nullptr && widget->IsDragable();
            });
            if (!dragable)
                pointer.tracked = AScreenWidget::kNoIdentifier;
        }
    }

    void Drag(ASimLCD::Pointer& pointer, int x, int y, uint32_t modifiers)
    {
        // A drag needs both a posted click and a tracked, dragable widget. A dragable widget
        // without an identifier gets clickPosted but no tracking, so its drags are ignored here.
        if (!pointer.clickPosted || pointer.tracked == AScreenWidget::kNoIdentifier)
            return;
        struct Outcome
        {
            bool found = false;
            bool taken = false;
            bool selected = false;
            // The default drag range is 300 px; a widget that drags proportionally to its bounds
            // replaces it with its own MouseDragProportion.
            int range = 300;
        };
        const Outcome outcome = AFirmware::getInstance()->WithTopScreen([&](AScreen* screen) {
            Outcome o;
            AScreenWidget* widget = screen != nullptr ? screen->WidgetWithIdentifier(pointer.tracked) : nullptr;
            if (widget == nullptr)
                return o;
            o.found = true;
            const ARect& bounds = widget->Bounds();
            o.taken = widget->MouseDrag(APoint(x - bounds.Left(), y - bounds.Top()));
            o.selected = widget->Selected();
            if (widget->MouseDragsAreProportionalToBounds())
                o.range = widget->MouseDragProportion();
            return o;
        });
        // No Data event goes out when the widget is gone, when it consumed the drag itself through
        // MouseDrag, or when it is not selected.
        if (!outcome.found || outcome.taken || !outcome.selected)
            return;
        // A widget that reports less than one pixel of range drags over the default range.
        const int range = outcome.range >= 1 ? outcome.range : 300;
        float position = 0.0f;
        float step = 0.0f;
        // Example with range 300: pressY 100, lastY 110 and y 120 give dy 10, doubled to 20, so
        // step = -20/300 ≈ -0.067 and position = (-20 % 300)/300 ≈ -0.067.
        const bool moved = ASimLCD::DragStep(pointer.pressY, pointer.lastY, y, range, position, step);
        // lastY advances even when no event is sent, so the next sample's delta is measured from
        // this one.
        pointer.lastY = y;
        if (!moved)
            return;
        // The DataInfo is allocated here and travels with the event as its data pointer.
        Dispatch(Data, new DataInfo(position, step), modifiers);
    }

    void Up(ASimLCD::Pointer& pointer, int x, int y)
    {
        // Only a tracked (dragable) widget gets MouseUp and a following Redraw; a plain click ends
        // with the reset below alone.
        if (pointer.tracked != AScreenWidget::kNoIdentifier)
        {
            const bool found = AFirmware::getInstance()->WithTopScreen([&](AScreen* screen) {
                AScreenWidget* widget = screen != nullptr ? screen->WidgetWithIdentifier(pointer.tracked) : nullptr;
                if (widget == nullptr)
                    return false;
                const ARect& bounds = widget->Bounds();
                widget->MouseUp(APoint(x - bounds.Left(), y - bounds.Top()));
                return true;
            });
            if (found)
                Dispatch(Redraw, nullptr, kNoModifiers);
        }
        // The press state is cleared on every release, so a stray drag sample after it returns
        // early in Drag.
        pointer.clickPosted = false;
        pointer.tracked = AScreenWidget::kNoIdentifier;
    }
}

// The Pointer is shared so that calls still queued on the event thread keep it alive after the
// component is deleted.
ASimLCD::ASimLCD() : juce::Component("simulated LCD"), fPointer(std::make_shared<Pointer>())
{
    // Pointer leaves tracked uninitialised, so it must be set to kNoIdentifier before the first
    // press is tested against it.
    fPointer->tracked = AScreenWidget::kNoIdentifier;
    setSize(192, 64);
    ABroadcaster::AddListenerForMessage(kMsgRefreshDisplay, this);
    ABroadcaster::AddListenerForMessage(kMsgForceRedraw, this);
    ABroadcaster::AddListenerForMessage(kMsgBeat, this);
    ABroadcaster::AddListenerForMessage(kMsgDirtyRect, this);
    // The component listens to its own change broadcasts, which is how broadcasts from other
    // threads turn into repaints on the GUI thread.
    addChangeListener(this);
}

ASimLCD::~ASimLCD()
{
    // No broadcast may reach the component while it goes away.
    ABroadcaster::RemoveListener(this);
    removeAllChangeListeners();
}

AScreenWidget* ASimLCD::WidgetWithIdentifier(int32_t identifier) const
{
    if (identifier == AScreenWidget::kNoIdentifier)
        return nullptr;
    return AFirmware::getInstance()->WithTopScreen([identifier](AScreen* screen) -> AScreenWidget* {
        return screen != nullptr ? screen->WidgetWithIdentifier(identifier) : nullptr;
    });
}

// Runs the hit test on the calling thread, unlike PointerDown, which hands it to the event thread.
int32_t ASimLCD::DoClick(int x, int y, bool& sendEvent)
{
    return Click(x, y, sendEvent);
}

void ASimLCD::PointerDown(int x, int y)
{
    // The lambda captures the shared pointer by value, not this, so it never touches the component
    // itself.
    AFirmware::getInstance()->RunOnEventThread([pointer = fPointer, x, y] { Down(*pointer, x, y); });
}

void ASimLCD::PointerDrag(int x, int y, uint32_t modifiers)
{
    AFirmware::getInstance()->RunOnEventThread([pointer = fPointer, x, y, modifiers] { Drag(*pointer, x, y, modifiers); });
}

void ASimLCD::PointerUp(int x, int y)
{
    AFirmware::getInstance()->RunOnEventThread([pointer = fPointer, x, y] { Up(*pointer, x, y); });
}

void ASimLCD::mouseDown(const juce::MouseEvent& event)
{
    PointerDown(event.x, event.y);
}

// Worked example with range 300, pressY 100, lastY 130, y 160: dy 30 is at least 25, so it is
// scaled by floor(30/25) + 2 = 3 to 90. step = -90/300 = -0.3 and position = (-60 % 300)/300 =
// -0.2. Dragging down gives negative values and dragging up positive ones.
bool ASimLCD::DragStep(int pressY, int lastY, int y, int range, float& position, float& step)
{
    const float rangeF = static_cast<float>(range);
    float dy = static_cast<float>(y - lastY);
    const float magnitude = std::fabs(dy);
    // Moves of 25 px or more per sample are scaled by a factor that grows with their size, so fast
    // drags cover more range; slower moves are just doubled.
    if (magnitude >= 25.0f)
        dy *= std::floor(magnitude / 25.0f) + 2.0f;
    else
        dy *= 2.0f;
    // fmod keeps the sign and wraps the scaled move into the open interval (-range, range).
    dy = std::fmod(dy, rangeF);
    // The integer remainder is taken before dividing. C++ truncates it toward zero, so the
    // position stays within (-1, 1) and keeps the drag's direction.
    position = static_cast<float>((-(y - pressY)) % range) / rangeF;
    step = -dy / rangeF;
    return dy != 0.0f;
}

void ASimLCD::mouseDrag(const juce::MouseEvent& event)
{
    PointerDrag(event.x, event.y, ModifiersFor(event.mods, false));
}

void ASimLCD::mouseUp(const juce::MouseEvent& event)
{
    PointerUp(event.x, event.y);
}

uint32_t ASimLCD::ModifiersFor(const juce::ModifierKeys& keys, bool forKeys)
{
    uint32_t modifiers = kNoModifiers;
    // The combinations are tested in order, so Ctrl+Shift wins over Alt+Shift, and Alt alone gives
    // the cursor-dial bit only when Shift is up.
    if (keys.isCtrlDown() && keys.isShiftDown())
        modifiers = kKitButtonPressed;
    else if (keys.isAltDown() && keys.isShiftDown())
        modifiers = kInstrumentButtonPressed;
    else if (keys.isAltDown())
        modifiers = kCursorDialPressed;
    // Drags carry only these combination bits; Shift and the panel-button bits are added for key
    // presses alone.
    if (!forKeys)
        return modifiers;
    if (keys.isShiftDown())
        modifiers |= kShiftKeyPressed;
    // The command keys held as the panel buttons they stand for everywhere (Ctrl = MUTE,
    // Alt = SOLO), so that a name field can tell a shortcut from a typed character.
    HostKeyModifiers::State held;
    held.shift = keys.isShiftDown();
    held.ctrl = keys.isCtrlDown();
    held.alt = keys.isAltDown();
    return modifiers | HostKeyModifiers::PanelModifiers(held);
}

bool ASimLCD::IsTransportShortcut(const juce::KeyPress& key)
{
    // Any held modifier, Shift included, makes the key a plain key press rather than a transport
    // shortcut.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;
    const int code = key.getKeyCode();
    return code == juce::KeyPress::spaceKey || code == '0' || code == '-' || code == '+';
}

bool ASimLCD::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    // Evaluated lazily and possibly twice: whether the top screen takes typed text is asked
    // through WithTopScreen each time it is called.
    const auto typing = [] {
        return AFirmware::getInstance()->WithTopScreen(
            [](AScreen* screen) { return screen != nullptr && screen->TakesTypedText(); });
    };
    // The panel's play, stop and seek shortcuts post their own events; passing the key on as
    // well would start or move the transport twice. A name field takes them as text instead.
    const bool plugIn = AFirmwareLink::IsPlugInMode();
    const bool transport = IsTransportShortcut(key) && !plugIn;
    // Returning false without posting lets the key travel on to the panel's command handling,
    // where the transport command runs exactly once.
    if (transport && !typing())
        return false;
    // Every other key, including a transport key typed into a name field or any key in plug-in
    // mode, is queued as a KeyPress event with the key-press modifier set.
    Post(KeyPress, AFirmwareEvent::IntData(key.getKeyCode()), ModifiersFor(key.getModifiers(), true));
    // In plug-in mode every key is consumed here, so no panel command follows the KeyPress event.
    if (plugIn || transport)
        return true;
    // Escape is a name field's cancel key: the panel command bound to it (the cursor button)
    // must not follow to the mode beneath once the field has gone.
    return key.isKeyCode(juce::KeyPress::escapeKey) && typing();
}

bool ASimLCD::keyStateChanged(bool, juce::Component*)
{
    // Key state changes skip the queue and go straight to the realtime handler; the key is always
    // reported as consumed.
    AFirmware::getInstance()->HandleRealtimeEvent(AFirmwareEvent(KeyStateChanged, nullptr, 0, nullptr, kNoModifiers));
    return true;
}

bool ASimLCD::isInterestedInDragSource(const SourceDetails&)
{
    return true;
}

void ASimLCD::itemDropped(const SourceDetails& details)
{
    // Only drags from the library's file tree are handled; any other drag source is accepted by
    // isInterestedInDragSource but ignored here.
    auto* tree = dynamic_cast<AMultiRootFileTreeView*>(details.sourceComponent.get());
    if (tree == nullptr)
        return;
    const juce::File file = tree->getSelectedFile();
    // Folders are ignored, so dropping one neither clicks nor opens anything.
    if (file.isDirectory())
        return;
    const AHardwareFile dropped = AFirmwareLink::ConvertPathToAHardwareFile(file.getFullPathName().toStdString());
    // A file that lies in no store cannot be opened by any mode: only the click goes through.
    const bool openable = !dropped.GetRelativePath().empty() && dropped.GetFilesystem() != AFilesystem::kInvalidFilesystem;
    const int x = details.localPosition.x;
    const int y = details.localPosition.y;
    // The file and its openable flag are captured by value, so the event-thread call does not
    // depend on the tree or the component.
    AFirmware::getInstance()->RunOnEventThread([x, y, dropped, openable] {
        bool send = false;
        const int32_t identifier = Click(x, y, send);
        // The click at the drop point always reaches the widget. The MouseDown event follows only
        // when the hit widget asked for one and its identifier is negative.
        if (send && identifier < 0)
            Dispatch(MouseDown, AFirmwareEvent::IntData(identifier), kNoModifiers);
        if (openable)
            Dispatch(ChangeFile, new AFileMessage(dropped), kNoModifiers);
    });
}

bool ASimLCD::isInterestedInFileDrag(const juce::StringArray&)
{
    return true;
}

void ASimLCD::filesDropped(const juce::StringArray&, int, int)
{
}

void ASimLCD::ListenerMessage(const MessageInfo& info)
{
    // Runs on the broadcasting thread. A dirty rectangle is only stored; the next refresh, redraw
    // or beat message schedules the repaint that consumes it.
    if (info.fId == kMsgDirtyRect)
    {
        ARectMessage message;
        // A dirty-rect message without a rectangle in its envelope is treated as a programming
        // error and thrown.
        if (!info.fEnvelope.GetMessage(message))
            throw AImplementationException("Envelope did not contain requested type.");
        const juce::ScopedLock lock(fDirtyRectsLock);
        fDirtyRects.push_back(message.RectValue());
        return;
    }
    // sendChangeMessage is asynchronous and coalesces repeated calls, so a burst of broadcasts
    // yields one callback on the GUI thread.
    sendChangeMessage();
}

void ASimLCD::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source != this)
        return;
    const juce::ScopedLock lock(fDirtyRectsLock);
    // With no stored rectangles, for example after a force-redraw broadcast, the whole LCD is
    // repainted.
    if (fDirtyRects.empty())
    {
        repaint();
        return;
    }
    for (const ARect& r : fDirtyRects)
        repaint(r.Left(), r.Top(), r.Width(), r.Height());
    // The list is cleared under the same lock that ListenerMessage takes, so a rectangle arriving
    // meanwhile waits for the next callback.
    fDirtyRects.clear();
}

size_t ASimLCD::PendingDirtyRects() const
{
    const juce::ScopedLock lock(fDirtyRectsLock);
    return fDirtyRects.size();
}

void ASimLCD::paint(juce::Graphics& g)
{
    // The frame buffer stays locked from here until after it has been drawn, so the firmware
    // cannot change it mid-copy.
    juce::Image* image = AFirmwareLink::LockFrameBuffer();
    if (image != nullptr)
        AFirmwareLink::UpdateFrameBuffer();
    g.fillAll(juce::Colour(0xfffbfbfc));
    // Without a frame buffer only the background fill is shown, and nothing is unlocked because
    // nothing was locked.
    if (image == nullptr)
        return;
    // The image is centred at its own size and never scaled, so the component must be at least as
    // large as the display image to show all of it.
    g.drawImageWithin(*image, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize, false);
    AFirmwareLink::UnlockFrameBuffer();
}
