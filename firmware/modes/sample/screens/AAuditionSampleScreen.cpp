/*
 * Builds and draws the audition screen: the name on its own, a panel holding the group label, icon
 * and group text, and a widget group that keeps the name and the group mutually exclusive.
 * Selecting either one first clears the soft keys, and selecting a soft key clears the group's
 * selection.
 */
#include "firmware/modes/sample/screens/AAuditionSampleScreen.h"

#include "base/util/Utility.h"
#include "firmware/lcd/display/ADisplay.h"

AAuditionSampleScreen::AAuditionSampleScreen()
    : fSampleName(ARect(0, 29, 500, 45), "no sample", kJustifyLeft, this),
      fCategoryPanel(ARect(0, 74, 500, 133), this, kDisplayColorDeepBlue),
      fCategoryLabel(ARect(0, 75, 50, 45), "Group", kJustifyLeft, &fCategoryPanel),
      fCategoryIcon(ARect(50, 75, 29, 45), "", &fCategoryPanel),
      fCategory(ARect(84, 75, 416, 45), "no group", kJustifyLeft, &fCategoryPanel)
{
    SetTitle(" AUDITION SAMPLE");
    SetHeaderModeIcon(AScreenHeader::kSampleModeIconId);
    SetFButtonsLabelOnly(true);
    Style(fSampleName, 24, kDisplayColorWhite, true, kDisplayColorDeepBlue, true);
    Style(fCategoryPanel, kDisplayColorDeepBlue, true);
    Style(fCategoryLabel, 14, kDisplayColorSilver, false, kDisplayColorDeepBlue, false);
    fCategoryIcon.SetErase(true);
    fCategoryIcon.SetEraseColor(kDisplayColorDeepBlue);
    Style(fCategory, 18, kDisplayColorWhite, true, kDisplayColorDeepBlue, false);
    fSelectionGroup.AddWidget(&fSampleName);
    fSelectionGroup.AddWidget(&fCategory);
}

AAuditionSampleScreen::~AAuditionSampleScreen() = default;

void AAuditionSampleScreen::Display(ADisplay& display)
{
    PreDraw(display);
    fHeader.Draw(display);
    // The panel is drawn before its children so they paint over it; the icon is drawn after the
    // group's text.
    fCategoryPanel.Draw(display);
    fCategoryLabel.Draw(display);
    fSelectionGroup.Draw(display);
    fCategoryIcon.Draw(display);
    PostDraw(display);
}

void AAuditionSampleScreen::SelectFButton(FButtonIndex index)
{
    // A soft key first clears the widget selection and any previous soft key; a negative index
    // only deselects the soft keys.
    if (index >= 0)
    {
        fSelectionGroup.SelectWidget(nullptr);
        AScreen::SelectFButton(FButtonIndex(-1));
    }
    AScreen::SelectFButton(index);
}

void AAuditionSampleScreen::SetSampleCategory(const std::string& group)
{
    fCategory.SetText(group);
    // Icon images are looked up by the lower-case group, so "Drums" gives "drums".
    fCategoryIcon.SetImage(Utility::LowerCase(group));
}

void AAuditionSampleScreen::SelectSample(bool on)
{
    if (on)
    {
        SelectFButton(FButtonIndex(-1));
        fSelectionGroup.SelectWidget(&fSampleName);
    }
    else
    {
        // Deselecting touches only the name and leaves the group's state as it is.
        fSampleName.Select(false);
    }
}

void AAuditionSampleScreen::SelectCategory(bool on)
{
    if (on)
    {
        SelectFButton(FButtonIndex(-1));
        fSelectionGroup.SelectWidget(&fCategory);
    }
    else
    {
        fCategory.Select(false);
    }
}
