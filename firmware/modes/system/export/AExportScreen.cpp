/*
 * Lays out and draws the export screen: a header, a name panel under it and a progress panel
 * filling the space down to the soft keys, each widget's rectangle worked out from the screen size
 * by the helpers below. The constructor builds the widgets with their panels as parents and styles
 * them once. After that the setters change only a widget's text or value, and Display repaints
 * everything back to front between PreDraw and PostDraw.
 */
#include "firmware/modes/system/export/AExportScreen.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int kNamePanelHeight = 45;
    constexpr int kSoftKeyRoom = 60;
    constexpr int kLabelLeft = 8;
    constexpr int kLabelWidth = 67;
    constexpr int kLabelHeight = 30;

    int ProgressTop() { return AScreenHeaderMixin::kHeaderHeight + kNamePanelHeight; }
    // Height of the progress panel: the screen height less the header, the 45-pixel name panel and
    // the 60 pixels kept free for the soft keys.
    int ProgressHeight(const ASize& size) { return size.fHeight - ProgressTop() - kSoftKeyRoom; }

    ARect NamePanelBounds(const ASize& size)
    {
        return ARect(0, AScreenHeaderMixin::kHeaderHeight, size.fWidth, kNamePanelHeight);
    }
    ARect ProgressPanelBounds(const ASize& size)
    {
        return ARect(0, ProgressTop(), size.fWidth, ProgressHeight(size));
    }
    ARect ProgressTextBounds(const ASize& size)
    {
        // Text band one eighth of the way down the progress panel and a quarter of its height
        // tall: for a panel 160 high it starts 20 below the panel's top and is 40 tall.
        return ARect(0, ProgressTop() + ProgressHeight(size) / 8, size.fWidth, ProgressHeight(size) / 4);
    }
    ARect LabelBounds(const ASize& size)
    {
        // The label is centred vertically in the progress panel: for a panel 160 high it starts
        // (160 - 30) / 2 = 65 below the panel's top.
        return ARect(kLabelLeft, ProgressTop() + (ProgressHeight(size) - kLabelHeight) / 2, kLabelWidth, kLabelHeight);
    }
    ARect BarBounds(const ASize& size)
    {
        const ARect label = LabelBounds(size);
        const int left = label.Left() + label.Width();
        // The bar starts where the label ends (x = 75) and keeps the same 8-pixel margin on the
        // right as the label has on the left. It sits 3 pixels lower than the label and is 4
        // shorter (26 high).
        return ARect(left, label.Top() + 3, size.fWidth - left - kLabelLeft, label.Height() - 4);
    }
}

// Members are built in declaration order, so each panel exists before the text and gauge widgets
// that take its address as their parent. The object name shares the whole name-panel rectangle and
// is centred in it.
AExportScreen::AExportScreen()
    : AScreenHeaderMixin(Size().fWidth, this),
      fNamePanel(NamePanelBounds(Size()), this, kDisplayColorDeepBlue),
      fObjectName(NamePanelBounds(Size()), "<none>", kJustifyHorizontallyCentred, &fNamePanel),
      fProgressPanel(ProgressPanelBounds(Size()), this, kDisplayColorDeepBlue),
      fProgressText(ProgressTextBounds(Size()), std::string(), kJustifyHorizontallyCentred, &fProgressPanel),
      fProgressLabel(LabelBounds(Size()), "Progress", &fProgressPanel),
      fProgressBar(BarBounds(Size()), true, &fProgressPanel)
{
    SetTitle(" EXPORT");
    SetHeaderModeIcon(std::string());

    fNamePanel.SetHas3dLook(true);
    fObjectName.SetTextColor(kDisplayColorWhite);
    fObjectName.SetTextSizeInPixels(18);

    fProgressText.SetTextColor(kDisplayColorWhite);
    fProgressText.SetTextSizeInPixels(18);
    // Erasing the progress text paints the panel's own colour, so a shorter new text leaves
    // nothing of the old one behind.
    fProgressText.SetEraseColor(fProgressPanel.EraseColor());

    fProgressLabel.SetTextColor(kDisplayColorSilver);
    fProgressLabel.SetTextSizeInPixels(14);

    // The range 0 to 1 matches the fraction that SetProgressBar takes, and the bar starts empty.
    fProgressBar.SetRange(ARange(0, 1));
    fProgressBar.SetErase(true);
    fProgressBar.SetColor(kDisplayColorSlateBlue);
    fProgressBar.SetValue(0.0f);
}

AExportScreen::~AExportScreen() = default;

void AExportScreen::SetObjectName(const std::string& name)
{
    fObjectName.SetText(name);
}

void AExportScreen::SetProgressText(const std::string& text)
{
    fProgressText.SetErase(true);
    fProgressText.SetText(text);
}

void AExportScreen::SetProgressBar(float fraction)
{
    // NaN compares false against any bound, so it is mapped to 0 before the clamp; 1.3 then
    // becomes 1 and -0.2 becomes 0.
    if (std::isnan(fraction))
        fraction = 0.0f;
    fProgressBar.SetValue(std::min(1.0f, std::max(0.0f, fraction)));
}

void AExportScreen::Display(ADisplay& display)
{
    PreDraw(display);
    Header().Draw(display);
    // Each panel is drawn before its children, so their text and bar paint on top of its fill.
    fNamePanel.Draw(display);
    fObjectName.Draw(display);
    fProgressPanel.Draw(display);
    fProgressText.Draw(display);
    fProgressLabel.Draw(display);
    fProgressBar.Draw(display);
    PostDraw(display);
}
