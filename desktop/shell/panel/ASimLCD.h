#pragma once

#include "base/messages/AListener.h"
#include "firmware/lcd/display/ARect.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

class AScreenWidget;

// The on-screen LCD: shows the firmware's 500 x 240 display image, repaints the regions the
// firmware's widgets report as changed, and turns clicks, drags, keys and file-tree drops on it
// into calls on the top screen's widgets and into firmware events.
//
// Threads. The firmware's handlers change widgets on the event thread without the screen
// stack's lock, so the GUI thread never touches a widget itself: a press, drag, release or drop
// is handed to the event thread (AFirmware::RunOnEventThread), which finds the widget, calls it
// and dispatches the resulting events in order.
class ASimLCD : public juce::Component,
                public AListener,
                public juce::ChangeBroadcaster,
                public juce::ChangeListener,
                public juce::DragAndDropTarget,
                public juce::FileDragAndDropTarget,
                public juce::KeyListener
{
public:
    ASimLCD();
    ~ASimLCD() override;

    // The top screen's widget with that identifier; null for kNoIdentifier or no screen.
    AScreenWidget* WidgetWithIdentifier(int32_t identifier) const;
    // The press itself: the widget under the point gets MouseDown; sendEvent tells whether a
    // MouseDown event should be posted. Returns the widget's identifier or kNoIdentifier.
    // On the event thread, or while none runs.
    int32_t DoClick(int x, int y, bool& sendEvent);

    // A press, drag and release at LCD coordinates, handed to the event thread (the mouse
    // callbacks come here). Modifiers are firmware modifier bits.
    void PointerDown(int x, int y);
    void PointerDrag(int x, int y, uint32_t modifiers);
    void PointerUp(int x, int y);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override {}

    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;
    bool keyStateChanged(bool isKeyDown, juce::Component* originatingComponent) override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    void ListenerMessage(const MessageInfo& info) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    // Space, "0", "-" and "+" without modifiers: the keys of the panel's transport commands.
    static bool IsTransportShortcut(const juce::KeyPress& key);
    // Modifier bits of a drag (forKeys false) or a key press (forKeys true).
    static uint32_t ModifiersFor(const juce::ModifierKeys& keys, bool forKeys);
    // The drag step arithmetic: position and step of a drag sample. False when dy is 0.
    static bool DragStep(int pressY, int lastY, int y, int range, float& position, float& step);

    // Dirty rectangles waiting for the next repaint (for tests).
    size_t PendingDirtyRects() const;

    // What a press started: touched only by the event thread (or the caller while none runs),
    // and shared with the calls still queued, which may outlive the component.
    struct Pointer
    {
        bool clickPosted = false;
        int lastY = 0;
        int pressY = 0;
        int32_t tracked;
    };

private:
    std::shared_ptr<Pointer> fPointer;
    std::vector<ARect> fDirtyRects;
    juce::CriticalSection fDirtyRectsLock;
};
