/*
 * Builds the full-display page that every LCD screen derives from: four function buttons between a
 * previous and a next arrow along the bottom, with setters that ignore any index outside 0 to 3.
 * Each widget's identifier is the value a click on it reports, which keeps FunctionButtonAtPoint
 * and the FButtonIndex values in step. A subclass's Display calls PreDraw to save the display
 * state and paint the soft-key row, draws its own widgets, then calls PostDraw to restore the
 * state.
 */
#include "firmware/lcd/screens/AScreen.h"

#include "firmware/lcd/display/ADisplay.h"

namespace
{
    const int kButtonHeight = 58;
    const int kArrowWidth = 22;
    // How far label-only drawing lowers the arrows, and their height then.
    const int kLabelOnlyDrop = 26;
    const int kLabelOnlyHeight = 32;

    int ButtonWidth(const ASize& size)
    {
        // Splits the width left after the two 22-wide arrows four ways, rounded to nearest: 320
        // gives 276 / 4 = 69, and 322 gives 69.5 + 0.5, truncated to 70.
        return static_cast<int>(static_cast<float>(size.fWidth - 2 * kArrowWidth) / 4.0f + 0.5f);
    }

    ARect ButtonBounds(const ASize& size, int index)
    {
        const int width = ButtonWidth(size);
        return ARect(kArrowWidth + index * width, size.fHeight - kButtonHeight, width, kButtonHeight);
    }
}

// The saved arrow bounds can be read in the initializer list because both fields are declared
// after the arrows. The ">" arrow takes whatever width is left right of F4, which absorbs the
// rounding of ButtonWidth.
AScreen::AScreen()
    : AScreenWidget(ARect(APoint(0, 0), ADisplay::DisplaySize()), nullptr),
      fSize(ADisplay::DisplaySize()),
      fF1(ButtonBounds(fSize, 0), "F1", this),
      fF2(ARect(fF1.Bounds().Right(), fF1.Bounds().Top(), ButtonWidth(fSize), kButtonHeight), "F2", this),
      fF3(ARect(fF2.Bounds().Right(), fF2.Bounds().Top(), ButtonWidth(fSize), kButtonHeight), "F3", this),
      fF4(ARect(fF3.Bounds().Right(), fF3.Bounds().Top(), ButtonWidth(fSize), kButtonHeight), "F4", this),
      fPreviousArrow(ARect(0, fSize.fHeight - kButtonHeight, kArrowWidth, kButtonHeight), "<", kJustifyCentred,
                     this),
      fNextArrow(ARect(fF4.Bounds().Right(), fSize.fHeight - kButtonHeight, fSize.fWidth - fF4.Bounds().Right(),
                       kButtonHeight),
                 ">", kJustifyCentred, this),
      fFButtons{&fF1, &fF2, &fF3, &fF4},
      fSavedPreviousBounds(fPreviousArrow.Bounds()),
      fSavedNextBounds(fNextArrow.Bounds())
{
    SetErase(false);

    for (int i = 0; i < 4; ++i)
    {
        AScreenButton* button = fFButtons[i];
        // Identifier i equals the FButtonIndex, so a click turned into a FunctionButton event
        // carries the button's index.
        button->SetIdentifier(i);
        button->SetValue(std::string());
        button->Frame(true, 1);
        button->SetFrameColor(kDisplayColorDarkGray);
        button->SetColor(kDisplayColorDarkGray);
        button->SetTextSizeInPixels(14);
        button->SetTextColor(kDisplayColorGray);
    }

    AScreenText* arrows[2] = {&fPreviousArrow, &fNextArrow};
    const int32_t identifiers[2] = {kPreviousArrowIdentifier, kNextArrowIdentifier};
    for (int i = 0; i < 2; ++i)
    {
        AScreenText* arrow = arrows[i];
        arrow->SetIdentifier(identifiers[i]);
        arrow->Frame(true, 1);
        arrow->SetFrameColor(kDisplayColorDarkGray);
        arrow->SetTextColor(kDisplayColorWhite);
        arrow->SetTextSizeInPixels(20);
        // Disabled, the same Enable that SetFButtonWantsSelection uses, so cursor selection does
        // not stop on the arrows.
        arrow->Enable(false);
        arrow->SetErase(true);
        arrow->SetEraseColor(kDisplayColorBlack);
    }
}

AScreen::~AScreen() = default;

void AScreen::SelectFButton(FButtonIndex index)
{
    if (ValidIndex(index))
        SelectFButton(fFButtons[index]);
    else
        DeselectFButtons();
}

void AScreen::SelectFButton(AScreenButton* button)
{
    // Deselecting first leaves exactly one button selected, or none when the pointer is null or is
    // not one of the four.
    DeselectFButtons();
    for (AScreenButton* each : fFButtons)
    {
        if (each == button)
        {
            each->Select(true);
            break;
        }
    }
}

void AScreen::ShowLowBatteryWarning(bool)
{
}

void AScreen::SetFButtonLabel(const std::string& label, FButtonIndex index)
{
    if (ValidIndex(index))
        fFButtons[index]->SetLabel(label);
}

void AScreen::SetFButtonValue(const std::string& value, FButtonIndex index)
{
    if (ValidIndex(index))
        fFButtons[index]->SetValue(value);
}

void AScreen::SetFButtonValue(int value, FButtonIndex index)
{
    SetFButtonValue(std::to_string(value), index);
}

void AScreen::SetFButtonPercentage(float percentage, FButtonIndex index)
{
    if (ValidIndex(index))
        fFButtons[index]->SetPercentage(percentage);
}

void AScreen::SetFButtonTextSizeInPixels(int size, FButtonIndex index)
{
    if (ValidIndex(index))
        fFButtons[index]->SetTextSizeInPixels(size);
}

void AScreen::SetFButtonLabelOnly(bool on, FButtonIndex index)
{
    if (ValidIndex(index))
        fFButtons[index]->SetLabelOnly(on);
}

void AScreen::SetFButtonWantsSelection(bool on, FButtonIndex index)
{
    if (ValidIndex(index))
        fFButtons[index]->Enable(on);
}

void AScreen::SetFButtonsTextSizeInPixels(int size)
{
    for (int i = kFButton1; i <= kFButton4; ++i)
        SetFButtonTextSizeInPixels(size, static_cast<FButtonIndex>(i));
}

void AScreen::SetFButtonsLabelOnly(bool on)
{
    fLabelOnly = on;
    for (AScreenButton* button : fFButtons)
        button->SetLabelOnly(on);

    // Lowered only from the construction bounds: the arrows move down 26 and become 32 high, so
    // their bottom edge stays where the 58-high row ends (26 + 32 = 58). Every other case puts the
    // construction bounds back.
    if (on && fPreviousArrow.Bounds() == fSavedPreviousBounds)
    {
        fPreviousArrow.SetBounds(ARect(fSavedPreviousBounds.Left(), fSavedPreviousBounds.Top() + kLabelOnlyDrop,
                                       fSavedPreviousBounds.Width(), kLabelOnlyHeight));
        fNextArrow.SetBounds(ARect(fSavedNextBounds.Left(), fSavedNextBounds.Top() + kLabelOnlyDrop,
                                   fSavedPreviousBounds.Width(), kLabelOnlyHeight));
    }
    else
    {
        RestorePreviousAndNextBounds();
    }
    // The next PreDraw then erases the whole display, so the moved arrows leave no trace.
    SetDirty();
}

void AScreen::ClearFButtonLabels()
{
    for (AScreenButton* button : fFButtons)
        button->SetLabel(std::string());
}

const std::string& AScreen::FButtonLabel(FButtonIndex index) const
{
    // A static empty string, so the returned reference stays valid when the index is bad.
    static const std::string kNone;
    return ValidIndex(index) ? fFButtons[index]->Label() : kNone;
}

void AScreen::DeselectFButtons()
{
    for (AScreenButton* button : fFButtons)
        button->Select(false);
}

int32_t AScreen::FunctionButtonAtPoint(const APoint& point) const
{
    for (int i = 0; i < 4; ++i)
    {
        if (fFButtons[i]->ScreenWidgetAtPoint(point) != nullptr)
            return i;
    }
    if (fPreviousArrow.AScreenWidget::ScreenWidgetAtPoint(point) != nullptr)
        return kPreviousArrowIdentifier;
    if (fNextArrow.AScreenWidget::ScreenWidgetAtPoint(point) != nullptr)
        return kNextArrowIdentifier;
    // Negative, so AModalDialog::HandleMouseDown declines a click that hits none of the six.
    return -1;
}

AScreenButton* AScreen::FButton(FButtonIndex index) const
{
    return ValidIndex(index) ? fFButtons[index] : nullptr;
}

void AScreen::PreDraw(ADisplay& display)
{
    fSavedState = display.State();
    if (IsDirty())
        display.Erase(EraseColor());

    // Spans the full width at the arrows' current top and height, so in label-only mode this is
    // the lowered 32-high band.
    ARect strip = fPreviousArrow.Bounds();
    strip = ARect(strip.Left(), strip.Top(), fSize.fWidth, strip.Height());

    display.SetColor(kDisplayColorBlack);
    display.FillRect(ARect(strip.Left(), strip.Top() - 2, fSize.fWidth, 2));

    display.SaveClipRegion();
    display.ReduceClipRegion(strip);
    fPreviousArrow.Draw(display);
    for (AScreenButton* button : fFButtons)
    {
        button->Draw(display);
        // Each button starts from the state saved on entry, so one button's colour or font
        // settings do not carry into the next.
        display.SetState(fSavedState);
    }
    fNextArrow.Draw(display);
    display.RestoreSavedClipRegion();

    // Cleared last; a screen that clears it itself before calling PreDraw skips the erase and
    // keeps the picture beneath.
    ClearDirty();
}

void AScreen::PostDraw(ADisplay& display)
{
    display.SetState(fSavedState);
}

void AScreen::ResetToSavedState(ADisplay& display)
{
    display.SetState(fSavedState);
}

void AScreen::RestorePreviousAndNextBounds()
{
    fPreviousArrow.SetBounds(fSavedPreviousBounds);
    fNextArrow.SetBounds(fSavedNextBounds);
}
