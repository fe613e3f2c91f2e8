#pragma once

#include "desktop/shell/keys/ABlinkable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

// One of the thirteen pads: a lit key whose look follows its LED ("pad0" to "pad12"), taking
// clicks only on the visible pad picture, and accepting samples dragged from the file tree.
// The front-panel view turns its presses and releases into pad events.
class APad : public juce::Button,
             public juce::DragAndDropTarget,
             public juce::FileDragAndDropTarget,
             public ABlinkable
{
public:
    APad(int note, const char* label, const char* ledName);
    ~APad() override;

    void setImages(const juce::Image& off, const juce::Image& down, const juce::Image& on, const juce::Image& onDown);
    int Note() const { return fPadNote; }
    const std::string& Label() const { return fLabel; }

    bool hitTest(int x, int y) override;
    void resized() override {}
    void paintButton(juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

    // Only the file tree's samples ("samples").
    bool isInterestedInDragSource(const SourceDetails& details) override;
    // Broadcasts kMsgPadSampleDropped with the tree's selected file.
    void itemDropped(const SourceDetails& details) override;
    // Files from outside the program: the first sample file is found, nothing more is done.
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

protected:
    void Blink() override { PostLedState(); }
    void ShowLedState(bool lit) override { setToggleState(lit, juce::dontSendNotification); }

private:
    const int fPadNote;
    const std::string fLabel;
    juce::Image fOffImage, fDownImage, fOnImage, fOnDownImage;
};
