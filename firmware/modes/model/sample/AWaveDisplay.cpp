/*
 * Draws a sample's waveform and lets its trim points be dragged. The shared sample and the display
 * mode sit under fLock, and the sample builds an overview sized to the widget's width over either
 * its full or its trimmed range. Drawing lays the overview out with the selection, loop lines,
 * beat markers and trim lines. With trim points shown in full mode, a press near a trim line grabs
 * it. Each press or drag is then reported to listeners as a fraction of the width, under the
 * start- or end-point identifier.
 */
#include "firmware/modes/model/sample/AWaveDisplay.h"

#include "firmware/lcd/display/ADisplay.h"

#include <algorithm>

// Identifiers swapped in by Report while notifying; MouseDown compares them by pointer, so these
// exact constants must be used.
const char* const AWaveDisplay::kStartPointChangedId = "Start.WaveDisplay";
const char* const AWaveDisplay::kEndPointChangedId = "End.WaveDisplay";

namespace
{
    // Side in pixels of the square handle on each trim line.
    constexpr int kHandleSize = 5;
    // Pixels outside a trim line within which a press still grabs it.
    constexpr int kGrabReach = 20;
}

AWaveDisplay::AWaveDisplay(const ARect& bounds, AScreenWidget* parent)
    : AScreenControl(bounds, ARange(0, 1), 0, parent), fSelectionStart(bounds.Left()), fSelectionEnd(bounds.Left())
{
}

AWaveDisplay::~AWaveDisplay() = default;

void AWaveDisplay::SetSample(boost::shared_ptr<D2Urod::Sample> sample)
{
    {
        // The lock covers only the assignment; the calls below take it again themselves.
        const juce::ScopedLock lock(fLock);
        fSample = sample;
    }
    // Clears the selection using the new sample's length.
    SelectSamples(0, 0);
    // Loop points change only for looped samples; old ones stay but are drawn only when the sample
    // is looped.
    if (sample && sample->Looped())
        SetLoopPoints(sample->LoopStartFrame(), sample->LoopEndFrame());
    CreateOverview();
    SetDirty();
}

void AWaveDisplay::ClearSample()
{
    {
        const juce::ScopedLock lock(fLock);
        // The overview is not discarded; Draw skips the waveform when there is no sample.
        fSample.reset();
    }
    SetDirty();
}

boost::shared_ptr<D2Urod::Sample> AWaveDisplay::GetSample() const
{
    const juce::ScopedLock lock(fLock);
    return fSample;
}

void AWaveDisplay::SetDisplayMode(DisplayMode mode)
{
    {
        const juce::ScopedLock lock(fLock);
        fDisplayMode = mode;
    }
    // The mode changes the displayed range, so the overview is rebuilt for it.
    CreateOverview();
    SetDirty();
}

AWaveDisplay::DisplayMode AWaveDisplay::GetDisplayMode() const
{
    const juce::ScopedLock lock(fLock);
    return fDisplayMode;
}

void AWaveDisplay::CreateOverview()
{
    const juce::ScopedLock lock(fLock);
    if (!fSample)
        return;
    fSample->CreateOverview(Bounds().Width(), static_cast<int>(SampleStartPoint()), static_cast<int>(SampleLength()));
}

void AWaveDisplay::Update()
{
    // Only preview mode follows the trimmed range, so only it needs a new overview when the trim
    // changes.
    if (GetDisplayMode() == kPreviewDisplay)
        CreateOverview();
    SetDirty();
}

void AWaveDisplay::ShowTrimPoints(bool show)
{
    fShowTrimPoints = show;
    SetDirty();
}

void AWaveDisplay::ShowMarkers(bool show)
{
    fShowMarkers = show;
    SetDirty();
}

void AWaveDisplay::SetLoopPoints(unsigned long start, unsigned long end)
{
    fLoopStart = static_cast<uint32_t>(start);
    fLoopEnd = static_cast<uint32_t>(end);
    SetDirty();
}

void AWaveDisplay::SelectSamples(unsigned long first, unsigned long last)
{
    // The selection is kept as absolute x coordinates, not frames.
    fSelectionStart = Bounds().Left() + SampleToCoordinate(first);
    fSelectionEnd = Bounds().Left() + SampleToCoordinate(last);
    SetDirty();
}

unsigned long AWaveDisplay::SampleStartPoint() const
{
    const juce::ScopedLock lock(fLock);
    // Full display starts at frame 0 and spans all frames; preview starts at the start frame.
    if (!fSample || fDisplayMode == kFullDisplay)
        return 0;
    return fSample->get_start_frame();
}

unsigned long AWaveDisplay::SampleLength() const
{
    const juce::ScopedLock lock(fLock);
    if (!fSample)
        return 0;
    if (fDisplayMode == kFullDisplay)
        return fSample->get_total_frames();
    const unsigned start = fSample->get_start_frame();
    const unsigned end = fSample->get_end_frame();
    // An end at or before the start gives length 0.
    return end > start ? end - start : 0;
}

int AWaveDisplay::SampleToCoordinate(unsigned long frame) const
{
    const unsigned long length = SampleLength();
    if (length == 0)
        return 0;
    // Maps a frame onto 0..width-1: length 1000, width 128, frame 500 gives 500/1000·127 = 63.5,
    // truncated to 63. With length 0 every frame maps to 0.
    return static_cast<int>(static_cast<float>(frame) / static_cast<float>(length) *
                            static_cast<float>(Bounds().Width() - 1));
}

int AWaveDisplay::DrawMarker(ADisplay& display, unsigned long frame)
{
    const ARect& r = Bounds();
    // With the 3D look the bottom border takes a pixel, so lines stop one higher.
    const int inset = Has3dLook() ? 1 : 0;
    const int x = SampleToCoordinate(frame);
    display.MoveTo(APoint(r.Left() + x, r.Bottom() - 1 - inset));
    display.LineTo(APoint(r.Left() + x, r.Top() + 1));
    return x;
}

int AWaveDisplay::DrawTrimPoint(ADisplay& display, unsigned long frame, DisplayColors color, bool grabbed)
{
    // Color and line width are restored afterwards, so they do not leak into other drawing.
    const ADisplayState saved = display.State();
    display.SetColor(color);
    if (grabbed)
        display.SetLineWidth(2);
    const int x = DrawMarker(display, frame);
    display.SetState(saved);
    return x;
}

void AWaveDisplay::DrawMarkers(ADisplay& display)
{
    const ADisplayState saved = display.State();
    display.SetColor(kDisplayColorRed);
    display.SetLineWidth(1);
    for (uint32_t marker : fMarkers)
        DrawMarker(display, marker);
    display.SetState(saved);
}

void AWaveDisplay::Draw(ADisplay& display)
{
    // Draws only when dirty; ClearDirty at the end marks the frame done.
    if (!IsDirty())
        return;
    AScreenWidget::Draw(display);
    const ADisplayState saved = display.State();
    // Held for the rest of the drawing so the sample and mode cannot change midway.
    const juce::ScopedLock lock(fLock);
    const ARect& r = Bounds();
    const int left = r.Left();
    const int top = r.Top();
    const int width = r.Width();
    const int height = r.Height();
    const int bottom = top + height;
    if (fSelectionStart != fSelectionEnd)
    {
        display.SetColor(kDisplayColorSlateBlue);
        display.FillRect(ARect(fSelectionStart, top + 1, fSelectionEnd - fSelectionStart, height - 2));
    }
    display.SetColor(kDisplayColorBlack);
    display.SetLineWidth(1);
    display.MoveTo(APoint(left, top + height / 2));
    display.LineTo(APoint(left + width, top + height / 2));

    if (fSample && fSample->OverviewSize() > 0 && width > 0)
    {
        const size_t size = fSample->OverviewSize();
        const D2Urod::Sample::Overview::const_iterator overview = fSample->OverviewBegin();
        // Overview entries per pixel: 256 entries over 128 pixels give step 2, so pixels read
        // entries 0, 2, 4 and so on.
        const float step = static_cast<float>(size) / static_cast<float>(width);
        float position = 0.0f;
        display.SetColor(kDisplayColorBlack);
        for (int x = left; x < left + width; ++x)
        {
            // Float accumulation can pass the last entry, so the index is clamped to it.
            const size_t index = std::min(size - 1, static_cast<size_t>(position));
            position += step;
            const D2Urod::Sample::OverviewPair& column = overview[static_cast<long>(index)];
            // Overview values are scaled into height-2 rows: 0 lands at bottom-1 and 1 at top+1.
            const int low = static_cast<int>(static_cast<float>(bottom - 1) - column.fMin * static_cast<float>(height - 2));
            const int high = static_cast<int>(static_cast<float>(bottom - 1) - column.fMax * static_cast<float>(height - 2));
            // When both ends round to one row a single point is drawn.
            if (low != high)
            {
                display.MoveTo(APoint(x, low));
                display.LineTo(APoint(x, high));
            }
            else
            {
                display.DrawPoint(APoint(x, low));
            }
        }
        if (fSample->Looped())
        {
            display.SetColor(kDisplayColorWhite);
            display.SetLineWidth(1);
            DrawMarker(display, fLoopStart);
            DrawMarker(display, fLoopEnd);
        }
        if (fShowMarkers)
            DrawMarkers(display);
        // Trim lines are drawn only in full mode, where the frames they mark lie inside the
        // displayed range.
        if (fShowTrimPoints && fDisplayMode == kFullDisplay)
        {
            const int s = DrawTrimPoint(display, fSample->get_start_frame(), kDisplayColorSilver, fDraggingStartPoint);
            const int e = DrawTrimPoint(display, fSample->get_end_frame(), kDisplayColorGreen, fDraggingEndPoint);
            // When the lines are within a handle's width, the start handle moves left of its line
            // and the end handle right of its line, so both stay visible.
            const bool close = e - s <= kHandleSize;
            const int inset = Has3dLook() ? 1 : 0;
            display.SetColor(kDisplayColorSilver);
            display.FillRect(ARect(left + s - (close ? kHandleSize : 0), top + 1, kHandleSize, kHandleSize));
            display.SetColor(kDisplayColorGreen);
            display.FillRect(
                ARect(left + e - (close ? 0 : kHandleSize), bottom - 1 - inset - kHandleSize, kHandleSize, kHandleSize));
        }
    }
    display.SetState(saved);
    ClearDirty();
}

// Dragging is offered only while trim points are shown.
bool AWaveDisplay::IsDragable()
{
    return fShowTrimPoints;
}

void AWaveDisplay::Report(float value, float delta, const char* identifier)
{
    // Swaps in the given identifier so listeners can tell start from end, then restores the
    // control's own.
    const std::string own = ControlIdentifierString();
    SetControlIdentifierString(identifier);
    NotifyListeners(value, delta);
    SetControlIdentifierString(own);
}

bool AWaveDisplay::MouseDown(const APoint& point)
{
    float value = 0.0f;
    float startFraction = 0.0f;
    float endFraction = 0.0f;
    const char* grabbed = nullptr;
    {
        const juce::ScopedLock lock(fLock);
        if (!fShowTrimPoints || !fSample || fSample->get_total_frames() == 0)
            return false;
        const int w = Bounds().Width();
        const float total = static_cast<float>(fSample->get_total_frames());
        startFraction = static_cast<float>(fSample->get_start_frame()) / total;
        endFraction = static_cast<float>(fSample->get_end_frame()) / total;
        const int s = static_cast<int>(startFraction * static_cast<float>(w - 1));
        const int e = static_cast<int>(endFraction * static_cast<float>(w - 1));
        // The reported value is x over the full width, while the line positions use width-1.
        value = static_cast<float>(point.fX) / static_cast<float>(w);
        // Inward reach is limited to half the gap, so the two grab zones meet rather than overlap.
        // With s=40 and e=50 the reach is 5: the start zone spans 20..45 and the end zone 45..70,
        // and the start wins at 45 because it is checked first.
        const int reach = std::min((e - s) / 2, kGrabReach);
        if (point.fX >= s - kGrabReach && point.fX <= s + reach)
        {
            fDraggingStartPoint = true;
            fDraggingEndPoint = false;
            grabbed = kStartPointChangedId;
        }
        else if (point.fX >= e - reach && point.fX <= e + kGrabReach)
        {
            fDraggingEndPoint = true;
            fDraggingStartPoint = false;
            grabbed = kEndPointChangedId;
        }
    }
    if (grabbed == kStartPointChangedId)
        Report(value, value - startFraction, kStartPointChangedId);
    else if (grabbed == kEndPointChangedId)
        Report(value, value - endFraction, kEndPointChangedId);
    // The press is consumed even when neither line is grabbed.
    return true;
}

bool AWaveDisplay::MouseDrag(const APoint& point)
{
    if (!fShowTrimPoints)
        return false;
    float value = 0.0f;
    float fraction = 0.0f;
    const char* grabbed = nullptr;
    {
        const juce::ScopedLock lock(fLock);
        // Without frames the drag is consumed but nothing is reported.
        if (!fSample || fSample->get_total_frames() == 0)
            return true;
        value = static_cast<float>(point.fX) / static_cast<float>(Bounds().Width());
        const float total = static_cast<float>(fSample->get_total_frames());
        if (fDraggingStartPoint)
        {
            fraction = static_cast<float>(fSample->get_start_frame()) / total;
            grabbed = kStartPointChangedId;
        }
        else if (fDraggingEndPoint)
        {
            fraction = static_cast<float>(fSample->get_end_frame()) / total;
            grabbed = kEndPointChangedId;
        }
    }
    if (grabbed != nullptr)
        Report(value, value - fraction, grabbed);
    return true;
}

bool AWaveDisplay::MouseUp(const APoint&)
{
    if (!fShowTrimPoints)
        return false;
    // Releasing drops both grabs; the full redraw draws the lines at normal width again.
    fDraggingStartPoint = false;
    fDraggingEndPoint = false;
    RedrawAll();
    return true;
}
