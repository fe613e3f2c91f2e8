#pragma once

// Shared helpers of the widget tests: a recorder of dirty-rectangle broadcasts and pixel
// access to the display image.

#include <vector>

#include "base/messages/ABroadcaster.h"
#include "base/messages/AListener.h"
#include "firmware/lcd/display/ARectMessage.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/lcd/display/ARect.h"
#include "firmware/lcd/controls/AScreenControlListener.h"

namespace WidgetTest
{
    // Records every rectangle broadcast as kMsgDirtyRect while it lives.
    class DirtyRectRecorder : public AListener
    {
    public:
        DirtyRectRecorder() { ABroadcaster::AddListenerForMessage(kMsgDirtyRect, this); }
        ~DirtyRectRecorder() override { ABroadcaster::RemoveListener(this); }

        void ListenerMessage(const MessageInfo& info) override
        {
            ARectMessage message;
            if (info.fId == kMsgDirtyRect && info.fEnvelope.GetMessage(message))
                fRects.push_back(message.RectValue());
        }

        void Clear() { fRects.clear(); }
        int Count() const { return static_cast<int>(fRects.size()); }
        int CountOf(const ARect& r) const
        {
            int n = 0;
            for (const ARect& each : fRects)
                n += each == r ? 1 : 0;
            return n;
        }

        std::vector<ARect> fRects;
    };

    // Records every report of a control.
    class ControlListenerRecorder : public AScreenControlListener
    {
    public:
        struct Report
        {
            float fValue;
            float fDelta;
            std::string fIdentifier;
        };

        void ScreenControlChanged(float newValue, float delta, std::string identifier) override
        {
            fReports.push_back({newValue, delta, identifier});
        }

        std::vector<Report> fReports;
    };

    // The colour a palette index paints, read back from a scratch display.
    inline juce::Colour PaletteColour(DisplayColors color)
    {
        ADisplay scratch(ASize(1, 1));
        scratch.SetColor(color);
        scratch.FillRect(ARect(0, 0, 1, 1));
        return scratch.Buffer().getPixelAt(0, 0);
    }

    inline juce::Colour Pixel(ADisplay& display, int x, int y)
    {
        return display.Buffer().getPixelAt(x, y);
    }

    inline bool IsColour(ADisplay& display, int x, int y, DisplayColors color)
    {
        return Pixel(display, x, y) == PaletteColour(color);
    }

    // True when every pixel of the rectangle has the colour.
    inline bool AllOf(ADisplay& display, const ARect& r, DisplayColors color)
    {
        const juce::Colour expected = PaletteColour(color);
        for (int y = r.Top(); y < r.Bottom(); ++y)
            for (int x = r.Left(); x < r.Right(); ++x)
                if (Pixel(display, x, y) != expected)
                    return false;
        return true;
    }

    // Number of pixels of the rectangle that have the colour.
    inline int CountOf(ADisplay& display, const ARect& r, DisplayColors color)
    {
        const juce::Colour expected = PaletteColour(color);
        int n = 0;
        for (int y = r.Top(); y < r.Bottom(); ++y)
            for (int x = r.Left(); x < r.Right(); ++x)
                n += Pixel(display, x, y) == expected ? 1 : 0;
        return n;
    }

    // Number of pixels in which two displays of the same size differ.
    inline int DifferingPixels(ADisplay& a, ADisplay& b)
    {
        const ASize size = a.Size();
        int n = 0;
        for (int y = 0; y < size.fHeight; ++y)
            for (int x = 0; x < size.fWidth; ++x)
                n += a.Buffer().getPixelAt(x, y) != b.Buffer().getPixelAt(x, y) ? 1 : 0;
        return n;
    }
}
