/*
 * Builds the content of the update dialog: three labels, a "Later" button, a product-page button
 * and a "Skip this version" toggle, all laid out at fixed positions in a 400 by 300 area. The
 * component listens to its own buttons. "Later" ends the modal state of the enclosing dialog
 * window, and the product button opens a browser. The toggle only records its state, and the
 * destructor acts on that state, so the skip choice is stored when the dialog component is
 * destroyed, however the dialog was closed.
 */
#include "desktop/shell/app/ANewVersionDialog.h"

#include "desktop/shell/app/AFirmwareLink.h"
#include "firmware/lcd/screens/About.h"

namespace
{
    std::unique_ptr<juce::Label> MakeLabel(const char* name, const juce::String& text, float height,
                                           juce::Justification justification)
    {
        // Gives the three labels one shared look: a plain font at the given height, azure text on
        // a fully transparent background, and no editing.
        auto label = std::make_unique<juce::Label>(name, text);
        label->setFont(juce::Font(height, juce::Font::plain));
        label->setJustificationType(justification);
        label->setEditable(false, false, false);
        label->setColour(juce::Label::textColourId, juce::Colours::azure);
        label->setColour(juce::Label::backgroundColourId, juce::Colour(0x00000000));
        return label;
    }
}

// The version is kept as given so that the destructor can add it to the ignore list.
ANewVersionDialog::ANewVersionDialog(const std::string& version) : juce::Component("New Version Dialog"), fVersion(version)
{
    fLaterButton = std::make_unique<juce::TextButton>("Later button");
    fLaterButton->setButtonText("Later");
    fMessageLabel = MakeLabel("message", "TNV is available.", 24.0f, juce::Justification::topLeft);
    fProductPageButton = std::make_unique<juce::TextButton>("buy button");
    fProductPageButton->setButtonText("See it on our web site");
    fSkipToggle = std::make_unique<juce::ToggleButton>("Skip this version");
    fSkipToggle->setName("skip button");
    fSkipToggle->setColour(juce::ToggleButton::textColourId, juce::Colours::azure);
    fNewVersionLabel = MakeLabel("new version label", "New version:", 15.0f, juce::Justification::centredLeft);
    fVersionDisplay = MakeLabel("version display", version, 15.0f, juce::Justification::centred);
    // addAndMakeVisible does not take ownership; the unique_ptr members still delete these
    // children.
    for (juce::Component* c : std::initializer_list<juce::Component*>{fLaterButton.get(), fMessageLabel.get(),
                                                                       fProductPageButton.get(), fSkipToggle.get(),
                                                                       fNewVersionLabel.get(), fVersionDisplay.get()})
        addAndMakeVisible(c);
    fLaterButton->addListener(this);
    fProductPageButton->addListener(this);
    fSkipToggle->addListener(this);
    // The bounds in resized() are absolute pixels that assume this size.
    setSize(400, 300);
}

ANewVersionDialog::~ANewVersionDialog()
{
    // Only the toggle's final state counts: ticking it and then unticking it before closing stores
    // nothing.
    if (fSkipVersion)
        AFirmwareLink::AddVersionToIgnore(fVersion);
}

void ANewVersionDialog::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
}

void ANewVersionDialog::resized()
{
    // Fixed coordinates for the 400 by 300 size set in the constructor; resizing the dialog does
    // not move them.
    fLaterButton->setBounds(56, 208, 54, 24);
    fMessageLabel->setBounds(24, 32, 352, 32);
    fProductPageButton->setBounds(176, 208, 192, 24);
    fSkipToggle->setBounds(136, 104, 128, 24);
    fNewVersionLabel->setBounds(112, 74, 88, 22);
    fVersionDisplay->setBounds(208, 74, 88, 22);
}

void ANewVersionDialog::buttonClicked(juce::Button* button)
{
    if (button == fLaterButton.get())
    {
        // If the dialog is not hosted in a DialogWindow, the pointer is null and the click does
        // nothing.
        if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
            dialog->exitModalState(0);
    }
    else if (button == fProductPageButton.get())
    {
        // Uses the same host as the update check, and the dialog stays open.
        juce::URL(juce::String("https://") + About::WebHost() + "/VizadevOzevor").launchInDefaultBrowser();
    }
    else if (button == fSkipToggle.get())
    {
        // Only noted here; the destructor writes it to the ignore list.
        fSkipVersion = fSkipToggle->getToggleState();
    }
}
