/*
 * Counts nested busy periods from broadcast messages. While any period is open, it paints a disc
 * whose colour and size follow a hue that the port timer advances. The begin message is registered
 * through the base light and the end message here; ListenerMessage routes them to TurnOn and
 * TurnOff, which move the count. The hue, the colour and the count are atomics that Draw reads.
 */
#include "firmware/lcd/widgets/AProgressLight.h"

#include <algorithm>

#include "base/messages/ABroadcaster.h"
#include "firmware/lcd/display/ADisplay.h"

AProgressLight::AProgressLight(const ARect& bounds, juce::Colour colour, AScreenWidget* parent)
    : AWarningLight(bounds, kMsgBusyBegin, parent),
      fBaseColour(colour.brighter(0.4f)),
      fCurrentColour(colour.getARGB())
{
    SetLightTime(100);
    ABroadcaster::AddListenerForMessage(kMsgBusyEnd, this);
}

AProgressLight::~AProgressLight()
{
    Disconnect();
}

void AProgressLight::ListenerMessage(const AListener::MessageInfo& info)
{
    if (info.fId == kMsgBusyBegin)
        TurnOn();
    else if (info.fId == kMsgBusyEnd)
        TurnOff();
}

void AProgressLight::TurnOn()
{
    // Only the first of nested begins switches the underlying light on; later ones only raise the
    // count.
    if (++fBusyCount == 1)
        AWarningLight::TurnOn();
}

void AProgressLight::TurnOff()
{
    if (--fBusyCount <= 0)
    {
        AWarningLight::TurnOff();
        // An unmatched end would drive the count negative, so it is pinned back to zero and the
        // hue restarts.
        fBusyCount = 0;
        fHue = 0.0f;
        ForceRedraw();
    }
}

bool AProgressLight::IsOn() const
{
    return fBusyCount > 0;
}

void AProgressLight::PortTimerFired(int)
{
    float hue = fHue + fHueStep;
    // The hue advances by a 1/18 step on each tick and restarts at 0 once it passes 1.
    if (hue > 1.0f)
        hue = 0.0f;
    fHue = hue;
    fCurrentColour = fBaseColour.withRotatedHue(hue).getARGB();
    SetDirty();
    ForceRedraw();
}

void AProgressLight::Draw(ADisplay& display)
{
    if (!IsDirty())
        return;
    AScreenWidget::Draw(display);
    // Cleared before the light is read: a change on another thread meanwhile stays dirty.
    ClearDirty();
    if (IsOn())
    {
        const ARect& bounds = Bounds();
        const int side = std::min(bounds.Width(), bounds.Height());
        // Equals side * (1 - hue): with a side of 20 and a hue of 0.25 the disc contracts by 15.
        const int shrink = static_cast<int>(side * 0.5 + side * (0.5 - static_cast<double>(fHue.load())));
        ARect disc(0, 0, side, side);
        disc.Contract(shrink);
        disc.CenterIn(bounds);
        // A negative size is the same disc mirrored about its centre.
        int x = disc.Left();
        int y = disc.Top();
        int width = disc.Width();
        int height = disc.Height();
        if (width < 0)
        {
            x += width;
            width = -width;
        }
        if (height < 0)
        {
            y += height;
            height = -height;
        }
        juce::Graphics& graphics = display.GetGraphics();
        graphics.setColour(CurrentColour());
        graphics.fillEllipse(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                             static_cast<float>(height));
    }
}
