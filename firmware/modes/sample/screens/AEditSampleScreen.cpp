/*
 * Builds and draws the edit screen and forwards sample data to its widgets. With no widget group,
 * the selection between the name, the group and the soft keys is kept by hand: each select call
 * clears the other two.
 */
#include "firmware/modes/sample/screens/AEditSampleScreen.h"

#include "base/util/Utility.h"
#include "firmware/lcd/display/ADisplay.h"

AEditSampleScreen::AEditSampleScreen()
    : fSampleName(ARect(80, 0, 376, 29), "no sample", kJustifyLeft, this),
      fCategoryLabel(ARect(0, 29, 50, 30), "Group", kJustifyLeft, this),
      fCategoryIcon(ARect(50, 29, 29, 30), "", this),
      fCategory(ARect(79, 29, 421, 30), "no group", kJustifyLeft, this),
      fWaveDisplay(ARect(0, 59, 500, 110), this),
      fLengthBackground(ARect(0, 169, 500, 37), this, kDisplayColorDeepBlue),
      fLengthLabel(ARect(0, 170, 100, 36), "Sample Length", kJustifyLeft, this),
      fLength(ARect(100, 170, 400, 36), "0.00s", kJustifyLeft, this)
{
    // The header's location is hidden, and the name takes the header row at y 0.
    fHeader.ShowLocation(false);
    SetTitle(" EDIT");
    SetHeaderModeIcon(AScreenHeader::kSampleModeIconId);
    SetFButtonsLabelOnly(true);
    Style(fSampleName, 18, kDisplayColorWhite, true, kDisplayColorBlack, false);
    Style(fCategoryLabel, 14, kDisplayColorSilver, true, kDisplayColorDeepBlue, true);
    fCategoryIcon.SetErase(true);
    fCategoryIcon.SetEraseColor(kDisplayColorDeepBlue);
    fCategoryIcon.SetHas3dLook(true);
    Style(fCategory, 18, kDisplayColorWhite, true, kDisplayColorDeepBlue, true);
    fWaveDisplay.SetErase(true);
    fWaveDisplay.SetEraseColor(kDisplayColorSteelBlue);
    fWaveDisplay.SetHas3dLook(true);
    fWaveDisplay.ShowTrimPoints(false);
    Style(fLengthBackground, kDisplayColorDeepBlue, true);
    Style(fLengthLabel, 14, kDisplayColorSilver, true, kDisplayColorDeepBlue, false);
    Style(fLength, 24, kDisplayColorWhite, true, kDisplayColorDeepBlue, false);
}

AEditSampleScreen::~AEditSampleScreen() = default;

void AEditSampleScreen::AddControlListener(AScreenControlListener* listener)
{
    fWaveDisplay.AddListener(listener);
}

void AEditSampleScreen::Display(ADisplay& display)
{
    PreDraw(display);
    fHeader.Draw(display);
    fSampleName.Draw(display);
    fCategory.Draw(display);
    fCategoryLabel.Draw(display);
    fCategoryIcon.Draw(display);
    fWaveDisplay.Draw(display);
    // The length background is drawn before its label and value so they paint over it.
    fLengthBackground.Draw(display);
    fLengthLabel.Draw(display);
    fLength.Draw(display);
    PostDraw(display);
}

void AEditSampleScreen::SelectFButton(FButtonIndex index)
{
    if (index >= 0)
    {
        // A soft key takes the selection from the name and the group.
        fSampleName.Select(false);
        fCategory.Select(false);
        // Any previous soft key is deselected before the new index is selected.
        AScreen::SelectFButton(FButtonIndex(-1));
    }
    AScreen::SelectFButton(index);
}

void AEditSampleScreen::SetSampleCategory(const std::string& group)
{
    // The text gets a leading space but the icon name does not: "Bass" shows " Bass" with the
    // image "bass".
    fCategory.SetText(" " + group);
    fCategoryIcon.SetImage(Utility::LowerCase(group));
}

void AEditSampleScreen::SelectSample(bool on)
{
    if (on)
    {
        SelectFButton(FButtonIndex(-1));
        // The group is cleared only when the name is selected; deselecting the name leaves the
        // group alone.
        fCategory.Select(false);
    }
    fSampleName.Select(on);
}

void AEditSampleScreen::SelectCategory(bool on)
{
    if (on)
    {
        SelectFButton(FButtonIndex(-1));
        fSampleName.Select(false);
    }
    fCategory.Select(on);
}
