#pragma once

#include <string>

#include <juce_graphics/juce_graphics.h>

#include "firmware/lcd/display/ADisplayState.h"
#include "firmware/lcd/display/APoint.h"
#include "firmware/lcd/display/ARect.h"
#include "firmware/lcd/display/ASize.h"
#include "firmware/lcd/display/DisplayColors.h"
#include "firmware/lcd/display/DisplayJustify.h"
#include "firmware/lcd/display/DisplayTextStyles.h"

class AImage;

// The LCD as the firmware sees it: an RGB image with a drawing state and drawing
// operations on palette colours. The main display is 500 x 240; a display made
// with an explicit size is an off-screen one. Rendering is JUCE's software renderer,
// so no window or message loop is needed.
class ADisplay
{
public:
    static constexpr ASize kBufferSize{500, 240};

    ADisplay();
    explicit ADisplay(const ASize& size);
    ~ADisplay();

    ADisplay(const ADisplay&) = delete;
    ADisplay& operator=(const ADisplay&) = delete;

    static ASize DisplaySize() { return kBufferSize; }
    ASize Size() const;
    juce::Image& Buffer() { return fBuffer; }
    juce::Graphics& GetGraphics() { return fGraphics; }

    // True for an off-screen display; draws nothing.
    bool Flush() { return fIsOffscreen; }

    ADisplayState State() const { return fState; }
    void SetState(const ADisplayState& state) { fState = state; }

    void MoveTo(APoint p) { fState.fPenPosition = p; }
    void SetColor(DisplayColors color) { fState.fColor = color; }
    void SetEraseColor(DisplayColors color) { fState.fEraseColor = color; }
    void SetTextColor(DisplayColors color) { fState.fTextColor = color; }
    void SetJustification(DisplayJustify justification) { fState.fJustification = justification; }
    void SetLineWidth(int width) { fState.fLineWidth = width; }
    void SetTextHeight(int height) { fState.fTextHeight = height; }
    void SetTextStyle(DisplayTextStyles style) { fState.fTextStyle = style; }
    void SetTypeface(const std::string& typeface) { fState.fTypeface = typeface; }
    void InvertColors();

    // Line from the pen position to p; the pen does not move. One-pixel horizontal
    // and vertical lines cover the smaller end up to, not including, the larger one.
    void LineTo(APoint p);
    void FrameRect(const ARect& r);
    void FillRect(const ARect& r);
    void EraseRect(const ARect& r);
    void Ellipse(const ARect& r);
    void FillEllipse(const ARect& r);
    void FillTriangle(float x1, float y1, float x2, float y2, float x3, float y3);
    void DrawPoint(APoint p);
    // Fills the whole clip region with the given palette colour.
    void Erase(int color);

    void DrawImageAt(const AImage& image, const APoint& p);
    void DrawImage(const juce::Image* image, const ARect& source, const ARect& destination);
    void DrawImage(const AImage& image, const ARect& source, const ARect& destination);
    void DrawImage(const AImage& image, const ARect& destination);

    // One line, placed by the justification, cut with an ellipsis when too long.
    void DrawText(const ARect& r, const std::string& text);
    // Fitted on up to 10 lines (squeezed to 70 % at most); text holding line
    // breaks is laid out line by line instead.
    void DrawMultilineText(const ARect& r, const std::string& text);

    // Width in the font of the most recent text drawing on this display
    // (JUCE's default font before the first).
    int StringWidth(const std::string& text);

    void SaveClipRegion();
    void RestoreSavedClipRegion();
    void ReduceClipRegion(const ARect& r);
    void ExcludeClipBounds(const ARect& r);
    ARect ClipBounds() const;

private:
    void ApplyTextStateToGraphics();

    bool fIsOffscreen;
    ADisplayState fState;
    juce::Image fBuffer;
    juce::Graphics fGraphics;
};
