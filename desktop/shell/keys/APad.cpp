/*
 * A pad key. Its pictures start as the pad0 set until setImages replaces them, and it paints by
 * lit and pressed state with a plain key as fallback. Only opaque pixels of the off picture take
 * clicks. A drag from the program's file tree becomes a hardware file and is broadcast as a sample
 * change for this pad's note. Files dragged from outside are only filtered by extension.
 */
#include "desktop/shell/keys/APad.h"

#include "desktop/shell/app/AFirmwareLink.h"
#include "desktop/shell/library/AMultiRootFileTreeView.h"
#include "desktop/shell/panel/APanelImages.h"
#include "base/messages/ABroadcaster.h"
#include "firmware/core/events/AFirmwareEvent.h"

namespace
{
    // Sample-file extensions a pad takes.
    const char* const kSampleExtensions = "aif,aiff,wav,tnsd";
}

APad::APad(int note, const char* label, const char* ledName)
    : juce::Button("pad"), ABlinkable(ledName), fPadNote(note), fLabel(label)
{
    fOffImage = APanelImages::Get("pad0_off");
    fDownImage = APanelImages::Get("pad0_down");
    fOnImage = APanelImages::Get("pad0_on");
    // Lit and pressed reuses the pressed picture until setImages gives a fourth.
    fOnDownImage = fDownImage;
    setSize(100, 100);
}

APad::~APad()
{
    Unregister();
}

void APad::setImages(const juce::Image& off, const juce::Image& down, const juce::Image& on, const juce::Image& onDown)
{
    fOffImage = off;
    fDownImage = down;
    fOnImage = on;
    fOnDownImage = onDown;
    // The size stays at 100 by 100 whatever the new pictures measure.
    repaint();
}

bool APad::hitTest(int x, int y)
{
    return APanelImages::HitsOpaquePixel(fOffImage, x, y);
}

void APad::paintButton(juce::Graphics& g, bool, bool isButtonDown)
{
    const bool lit = getToggleState();
    const juce::Image& image = lit ? (isButtonDown ? fOnDownImage : fOnImage) : (isButtonDown ? fDownImage : fOffImage);
    if (!image.isValid())
    {
        // The fallback is inset by 3 pixels on each side.
        APanelImages::DrawPlainKey(g, getLocalBounds().toFloat().reduced(3.0f), fLabel, lit, isButtonDown);
        return;
    }
    g.setColour(juce::Colours::black);
    g.drawImageAt(image, 0, 0, false);
}

bool APad::isInterestedInDragSource(const SourceDetails& details)
{
    // Only drags described as "samples" are taken; every other description is refused.
    return details.description.toString() == "samples";
}

void APad::itemDropped(const SourceDetails& details)
{
    // The file comes from the tree's current selection, not from the drag description, so a drag
    // from any other component does nothing.
    auto* tree = dynamic_cast<AMultiRootFileTreeView*>(details.sourceComponent.get());
    if (tree == nullptr)
        return;
    const juce::File file = tree->getSelectedFile();
    // The full path is converted to a store and a relative path inside it.
    const AHardwareFile sample = AFirmwareLink::ConvertPathToAHardwareFile(file.getFullPathName().toStdString());
    // A file in no store (or no selection) would give the pad an empty sample: refused.
    if (sample.GetRelativePath().empty() || sample.GetFilesystem() == AFilesystem::kInvalidFilesystem)
        return;
    // The note travels with the sample, so the receiver can tell which pad the sample is for.
    ABroadcaster::BroadcastMessage(kMsgPadSampleDropped, AEnvelope(new APadSampleChange(fPadNote, sample)));
}

bool APad::isInterestedInFileDrag(const juce::StringArray&)
{
    // Every outside drag is accepted; filesDropped decides which files fit.
    return true;
}

void APad::filesDropped(const juce::StringArray& files, int, int)
{
    juce::StringArray patterns;
    patterns.addTokens(kSampleExtensions, ",", "");
    for (auto& pattern : patterns)
        pattern = "*." + pattern;
    // The extension list becomes the pattern "*.aif;*.aiff;*.wav;*.tnsd" for the filter.
    juce::WildcardFileFilter filter(patterns.joinIntoString(";"), "", "audio file filter");
    for (const juce::String& path : files)
        if (filter.isFileSuitable(juce::File(path)))
            break; // the first sample file; what to do with it is not settled, so nothing happens
}
