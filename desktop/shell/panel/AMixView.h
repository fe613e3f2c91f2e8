#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class AMixButton;

// The ten track keys 1 to 8, 9-16 and Thru. A click queues Track with the key's number
// (MUTE and SOLO held add their bits); DELETE held on keys 1 to 8 queues TrackPress and, when
// the key leaves its pressed state, TrackRelease.
class AMixView : public juce::Component, public juce::Button::Listener
{
public:
    AMixView();
    ~AMixView() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void buttonStateChanged(juce::Button* button) override;

    // The key of a track number 1 to 10; null for others.
    AMixButton* Key(int trackId) const;

private:
    AMixButton* fTrackButtons[10] = {};
};
