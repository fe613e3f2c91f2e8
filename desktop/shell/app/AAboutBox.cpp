/*
 * Builds the about panel from the About texts and the "tnvsplashscreen" panel picture, with fixed
 * 687 by 463 geometry. The link, version label and read-only credits editor sit over the right
 * side of the picture. A click that reaches the panel itself closes it either as a dialog or as a
 * plain child component.
 */
#include "desktop/shell/app/AAboutBox.h"

#include "firmware/lcd/screens/About.h"
#include "desktop/shell/panel/APanelImages.h"

AAboutBox::AAboutBox() : juce::Component("About Screen")
{
    // The link shows the same address it opens, and its tooltip repeats it.
    fLinkButton = std::make_unique<juce::HyperlinkButton>(About::KorvathUrl(), juce::URL(About::KorvathUrl()));
    addAndMakeVisible(fLinkButton.get());
    fLinkButton->setTooltip(About::KorvathUrl());

    fVersionLabel = std::make_unique<juce::Label>("version label", juce::String());
    addAndMakeVisible(fVersionLabel.get());
    fVersionLabel->setFont(juce::Font(12.4f, juce::Font::plain));
    fVersionLabel->setJustificationType(juce::Justification::topLeft);
    fVersionLabel->setEditable(false, false, false);
    fVersionLabel->setColour(juce::Label::textColourId, juce::Colours::white);

    fCreditsEditor = std::make_unique<juce::TextEditor>("new text editor");
    addAndMakeVisible(fCreditsEditor.get());
    fCreditsEditor->setMultiLine(true, true);
    fCreditsEditor->setReturnKeyStartsNewLine(false);
    fCreditsEditor->setReadOnly(true);
    fCreditsEditor->setScrollbarsShown(true);
    fCreditsEditor->setCaretVisible(false);
    fCreditsEditor->setPopupMenuEnabled(false);
    fCreditsEditor->setColour(juce::TextEditor::textColourId, juce::Colours::white);
    // Fully transparent background and outline let the splash picture show behind the credits.
    fCreditsEditor->setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00ffffff));
    fCreditsEditor->setColour(juce::TextEditor::outlineColourId, juce::Colour(0x00ffffff));
    fCreditsEditor->setFont(juce::Font(12.4f, juce::Font::plain));

    fSplashImage = APanelImages::Get("tnvsplashscreen");
    setSize(687, 463);
    fVersionLabel->setText(About::Version(), juce::dontSendNotification);
    // The credits separate lines with carriage returns; they become newlines so the editor breaks
    // lines there.
    fCreditsEditor->setText(juce::String(About::Credits()).replace("\r", "\n"), false);
}

AAboutBox::~AAboutBox() = default;

void AAboutBox::resized()
{
    fLinkButton->setBounds(424, 408, 208, 20);
    fVersionLabel->setBounds(432, 128, 216, 16);
    fCreditsEditor->setBounds(432, 152, 208, 240);
}

void AAboutBox::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::black);
    // The picture is centred in 688 by 464 and only scaled down, never up; without a valid picture
    // nothing is drawn.
    if (fSplashImage.isValid())
        g.drawImageWithin(fSplashImage, 0, 0, 688, 464,
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, false);
}

void AAboutBox::mouseDown(const juce::MouseEvent&)
{
    // Inside a DialogWindow the click ends its modal state with result 0. Otherwise the panel
    // removes itself from its parent and hides.
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
    {
        dialog->exitModalState(0);
        return;
    }
    if (auto* parent = getParentComponent())
        parent->removeChildComponent(this);
    setVisible(false);
}
