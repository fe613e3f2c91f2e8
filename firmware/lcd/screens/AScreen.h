#pragma once

#include <cstdint>
#include <string>

#include "firmware/lcd/display/ADisplayState.h"
#include "firmware/lcd/display/ARect.h"
#include "firmware/lcd/controls/AScreenButton.h"
#include "firmware/lcd/widgets/AScreenText.h"
#include "firmware/lcd/widgets/AScreenWidget.h"
#include "firmware/lcd/display/ASize.h"

class ADisplay;

// A widget covering the whole display with the soft-key row along the bottom edge: the function
// buttons F1 to F4 (identifiers 0 to 3) flanked by the "<" and ">" arrows (identifiers 5 and 6).
// Every LCD page is a screen. A screen carries the plane by which the screen stack orders it,
// and brackets its drawing with PreDraw and PostDraw.
//
// A screen never takes itself off the screen stack: whoever pushed it removes it before
// deleting it.
class AScreen : public AScreenWidget
{
public:
    enum FButtonIndex : int32_t
    {
        kFButton1 = 0,
        kFButton2 = 1,
        kFButton3 = 2,
        kFButton4 = 3
    };

    enum ZPlane : int32_t
    {
        kScreenPlane = 0, // mode screens
        kModalPlane = 1,  // modal dialogs, the volume overlay
        kAlertPlane = 2   // alerts: confirmation, wait and progress screens
    };

    static constexpr int32_t kPreviousArrowIdentifier = 5;
    static constexpr int32_t kNextArrowIdentifier = 6;

    AScreen();
    AScreen(const AScreen&) = delete;
    AScreen& operator=(const AScreen&) = delete;
    ~AScreen() override;

    // Draws the screen completely into the display: PreDraw, the screen's own widgets (each
    // only when dirty), PostDraw. Called for the top screen only, with the frame-buffer and
    // screen-stack locks held.
    virtual void Display(ADisplay& display) = 0;
    // Selects the button of index 0 to 3 (through the pointer overload); any other index
    // deselects all four.
    virtual void SelectFButton(FButtonIndex index);
    // Deselects the four buttons, then selects b when it is one of them.
    virtual void SelectFButton(AScreenButton* button);
    // Does nothing.
    virtual void ShowLowBatteryWarning(bool show);
    // True while the screen takes typed characters (a name field): the panel then passes the
    // keys it otherwise keeps for the transport ('0', '-', '+', space) on as text.
    virtual bool TakesTypedText() const { return false; }

    const ASize& Size() const { return fSize; }
    void SetZOrder(ZPlane plane) { fPlane = plane; }
    ZPlane ZOrder() const { return fPlane; }
    // By plane alone.
    bool operator<(const AScreen& other) const { return fPlane < other.fPlane; }

    // The function-button setters do nothing for an index outside 0 to 3.
    void SetFButtonLabel(const std::string& label, FButtonIndex index);
    void SetFButtonValue(const std::string& value, FButtonIndex index);
    void SetFButtonValue(int value, FButtonIndex index);
    void SetFButtonPercentage(float percentage, FButtonIndex index);
    void SetFButtonTextSizeInPixels(int size, FButtonIndex index);
    void SetFButtonLabelOnly(bool on, FButtonIndex index);
    // Whether cursor selection stops on the button.
    void SetFButtonWantsSelection(bool on, FButtonIndex index);
    void SetFButtonsTextSizeInPixels(int size);
    // All four buttons label-only (or not); label-only also lowers and shrinks the arrows.
    void SetFButtonsLabelOnly(bool on);
    void ClearFButtonLabels();
    // The index must be 0 to 3; any other index answers the empty text.
    const std::string& FButtonLabel(FButtonIndex index) const;
    void DeselectFButtons();
    // 0 to 3 for F1 to F4, 5 for "<", 6 for ">" (disabled arrows too), otherwise -1.
    int32_t FunctionButtonAtPoint(const APoint& point) const;

    bool FButtonsLabelOnly() const { return fLabelOnly; }
    AScreenButton* FButton(FButtonIndex index) const;
    const AScreenText& PreviousArrow() const { return fPreviousArrow; }
    const AScreenText& NextArrow() const { return fNextArrow; }

    // Saves the display's drawing state, erases the display when the screen is dirty, draws
    // the separator and the soft-key row, and clears the screen's dirty flag.
    void PreDraw(ADisplay& display);
    // Puts the drawing state saved by PreDraw back.
    void PostDraw(ADisplay& display);
    void ResetToSavedState(ADisplay& display);
    // Both arrows get the bounds they had at construction.
    void RestorePreviousAndNextBounds();

private:
    static bool ValidIndex(FButtonIndex index) { return index >= kFButton1 && index <= kFButton4; }

    ASize fSize;
    AScreenButton fF1;
    AScreenButton fF2;
    AScreenButton fF3;
    AScreenButton fF4;
    AScreenText fPreviousArrow;
    AScreenText fNextArrow;
    AScreenButton* fFButtons[4];
    ADisplayState fSavedState;
    bool fLabelOnly = false;
    ARect fSavedPreviousBounds;
    ARect fSavedNextBounds;
    ZPlane fPlane = kScreenPlane;
};
