#pragma once

#include "engine/samples/Sample.h"
#include "firmware/lcd/controls/AScreenControl.h"

#include <boost/shared_ptr.hpp>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// The LCD control that shows an engine sample as a waveform: a column overview of the sample,
// its start and end trim points with grab handles, the loop points of looped data, beat markers
// and a shaded selection band. While its trim points are shown they can be grabbed and dragged;
// the control never changes the sample, it reports the pointer to its listeners ("Start.WaveDisplay"
// or "End.WaveDisplay"), which move the trim points and ask it to update.
//
// Threads: setters run on the firmware thread, drawing and the mouse on the GUI thread; the
// control's lock guards the sample reference, the display mode and the markers.
class AWaveDisplay : public AScreenControl
{
public:
    enum DisplayMode
    {
        kFullDisplay = 0,   // the whole sample, trim points drawn
        kPreviewDisplay = 1 // the sample's trimmed range, no trim points drawn
    };

    static const char* const kStartPointChangedId; // "Start.WaveDisplay"
    static const char* const kEndPointChangedId;   // "End.WaveDisplay"

    AWaveDisplay(const ARect& bounds, AScreenWidget* parent);
    ~AWaveDisplay() override;

    void SetSample(boost::shared_ptr<D2Urod::Sample> sample);
    void ClearSample();
    boost::shared_ptr<D2Urod::Sample> GetSample() const;
    void SetDisplayMode(DisplayMode mode);
    DisplayMode GetDisplayMode() const;
    void CreateOverview();
    // The shown range follows the trim points in preview; redraws in both modes.
    void Update();
    void UpdateMarkers() { Update(); }
    void UpdateTrimPoints() { Update(); }

    void ShowTrimPoints(bool show);
    void ShowMarkers(bool show);
    bool ShowingTrimPoints() const { return fShowTrimPoints; }
    bool ShowingMarkers() const { return fShowMarkers; }
    template <class Iterator>
    void SetMarkers(Iterator first, Iterator last)
    {
        {
            const juce::ScopedLock lock(fLock);
            fMarkers.assign(first, last);
        }
        SetDirty();
    }
    // The marked frames, a copy.
    std::vector<uint32_t> Markers() const
    {
        const juce::ScopedLock lock(fLock);
        return fMarkers;
    }
    void SetLoopPoints(unsigned long start, unsigned long end);
    // Shades the frames first to last; (0, 0) removes the selection.
    void SelectSamples(unsigned long first, unsigned long last);
    int SelectionStart() const { return fSelectionStart; }
    int SelectionEnd() const { return fSelectionEnd; }

    // The first frame and the length of the shown range.
    unsigned long SampleStartPoint() const;
    unsigned long SampleLength() const;
    // The column of a frame, counted from the control's left edge; 0 without a sample.
    int SampleToCoordinate(unsigned long frame) const;

    void Draw(ADisplay& display) override;
    bool IsDragable() override;
    bool MouseDown(const APoint& point) override;
    bool MouseDrag(const APoint& point) override;
    bool MouseUp(const APoint& point) override;

private:
    int DrawMarker(ADisplay& display, unsigned long frame);
    int DrawTrimPoint(ADisplay& display, unsigned long frame, DisplayColors color, bool grabbed);
    void DrawMarkers(ADisplay& display);
    // Tells every listener, under the identifier of the point dragged.
    void Report(float value, float delta, const char* identifier);

    boost::shared_ptr<D2Urod::Sample> fSample;
    DisplayMode fDisplayMode = kFullDisplay;
    bool fDraggingStartPoint = false;
    bool fDraggingEndPoint = false;
    bool fShowTrimPoints = true;
    bool fShowMarkers = false;
    std::vector<uint32_t> fMarkers;
    uint32_t fLoopStart = 0;
    uint32_t fLoopEnd = 0;
    int fSelectionStart;
    int fSelectionEnd;
    mutable juce::CriticalSection fLock;
};
