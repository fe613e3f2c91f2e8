/*
 * Builds the ten track keys from a table and turns their clicks and state changes into events
 * queued on the firmware. A plain click queues Track with the panel modifiers and asks for a
 * display refresh. With DELETE held, clicks are dropped, and keys 1 to 8 queue TrackPress on going
 * down and TrackRelease on coming up.
 */
#include "desktop/shell/panel/AMixView.h"

#include "desktop/shell/keys/AMixButton.h"
#include "desktop/shell/panel/APanelImages.h"
#include "base/messages/ABroadcaster.h"
#include "firmware/core/firmware/AFirmware.h"
#include "base/messages/AIntMessage.h"
#include "firmware/core/events/HostKeyModifiers.h"

namespace
{
    struct TrackKey
    {
        const char* label;
        const char* led;
        const char* images;
        int x;
    };
    // Each entry gives the label, the LED name, the picture stem and the x position, in track
    // order.
    const TrackKey kKeys[10] = {
        {"1", "track1", "track1", 5},        {"2", "track2", "track2", 48},   {"3", "track3", "track3", 92},
        {"4", "track4", "track4", 135},      {"5", "track5", "track5", 178},  {"6", "track6", "track6", 221},
        {"7", "track7", "track7", 265},      {"8", "track8", "track8", 308},  {"9-16", "tracks9-16", "track916", 351},
        {"Thru", "thru", "thru", 394}};

    // The track number travels as IntData, and the modifiers go with the event unchanged.
    void Queue(FirmwareEventType type, int trackId, FirmwareEventModifiers modifiers)
    {
        AFirmware::getInstance()->AddEvent(AFirmwareEvent(type, AFirmwareEvent::IntData(trackId), 0, nullptr, modifiers));
    }
}

AMixView::AMixView() : juce::Component("Mix View")
{
    for (int i = 0; i < 10; ++i)
    {
        // Track numbers follow the table from 1, so "9-16" is 9 and "Thru" is 10.
        fTrackButtons[i] = new AMixButton(kKeys[i].label, i + 1, kKeys[i].led);
        addAndMakeVisible(fTrackButtons[i]);
        // Keys after the first get explicit focus orders 1 to 9.
        if (i > 0)
            fTrackButtons[i]->setExplicitFocusOrder(i);
    }
    setSize(500, 100);
    for (AMixButton* key : fTrackButtons)
    {
        key->addListener(this);
        key->setMouseClickGrabsKeyboardFocus(false);
    }
    // Only the Thru key is set here not to toggle its state when clicked.
    fTrackButtons[9]->setClickingTogglesState(false);
    for (int i = 0; i < 10; ++i)
    {
        const juce::String stem(kKeys[i].images);
        fTrackButtons[i]->setImages(APanelImages::Get((stem + "_off").toRawUTF8()),
                                    APanelImages::Get((stem + "_down").toRawUTF8()),
                                    APanelImages::Get((stem + "_on").toRawUTF8()),
                                    APanelImages::Get((stem + "_down").toRawUTF8()));
    }
}

AMixView::~AMixView()
{
    for (AMixButton*& key : fTrackButtons)
    {
        delete key;
        key = nullptr;
    }
}

AMixButton* AMixView::Key(int trackId) const
{
    // Numbers outside 1 to 10 give null, so callers can pass any track number.
    return trackId >= 1 && trackId <= 10 ? fTrackButtons[trackId - 1] : nullptr;
}

void AMixView::paint(juce::Graphics&)
{
}

void AMixView::resized()
{
    for (int i = 0; i < 10; ++i)
        fTrackButtons[i]->setBounds(kKeys[i].x, 3, 43, 85);
}

void AMixView::buttonClicked(juce::Button* button)
{
    auto* key = dynamic_cast<AMixButton*>(button);
    if (key == nullptr)
        return;
    const FirmwareEventModifiers modifiers = HostKeyModifiers::PanelModifiers(HostKeyModifiers::Current());
    if ((modifiers & kDeleteButtonPressed) != 0)
        return; // a click with DELETE held is handled by the state changes alone
    Queue(Track, key->TrackId(), modifiers);
    // After a Track event, the display is asked to refresh, with 0 as the payload.
    ABroadcaster::BroadcastMessage(kMsgRefreshDisplay, AEnvelope(new AIntMessage(0)));
}

void AMixView::buttonStateChanged(juce::Button* button)
{
    auto* key = dynamic_cast<AMixButton*>(button);
    // Keys 9-16 and Thru (numbers 9 and 10) take no part in DELETE presses.
    if (key == nullptr || key->TrackId() > 8)
        return;
    const bool deleteHeld =
        (HostKeyModifiers::PanelModifiers(HostKeyModifiers::Current()) & kDeleteButtonPressed) != 0;
    if (key->isDown())
    {
        // State changes can come more than once while a key stays down, and WasDown makes sure
        // each press queues TrackPress only once.
        if (!deleteHeld || key->WasDown())
            return;
        key->SetWasDown(true);
        Queue(TrackPress, key->TrackId(), kDeleteButtonPressed);
    }
    else if (key->WasDown())
    {
        // The release checks only WasDown, not DELETE, so a press that began with DELETE held
        // always ends with TrackRelease, which always carries the DELETE bit.
        key->SetWasDown(false);
        Queue(TrackRelease, key->TrackId(), kDeleteButtonPressed);
    }
}
