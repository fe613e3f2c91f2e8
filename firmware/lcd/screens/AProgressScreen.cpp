/*
 * Shows a message and a bar for work that reports its fraction done through broadcast messages,
 * and ends itself when the work is done or cancelled. Progress creates and shows the screen under
 * the screen-stack lock. ListenerMessage, on the broadcasting thread, feeds SetProgressBar, while
 * the firmware thread brings F4 through HandleEventImpl. Both paths meet in End, where an atomic
 * flag lets only the first caller remove, call back and delete.
 */
#include "firmware/lcd/screens/AProgressScreen.h"

#include <limits>

#include "base/messages/ABroadcaster.h"
#include "firmware/lcd/screens/AScreenManager.h"
#include "firmware/core/events/AFirmwareEvent.h"
#include "base/messages/AFloatMessage.h"
#include "base/errors/AImplementationException.h"
#include "firmware/lcd/display/ADisplay.h"
#include "firmware/core/events/AFirmwareServices.h"

namespace
{
    const int kBandTop = 29;
    const int kMessageHeight = 45;
    const int kProgressTop = kBandTop + kMessageHeight;
    const int kLabelHeight = 30;

    ARect ProgressBandBounds(const ASize& size)
    {
        // Example: for a 240-high display the band starts at 74 and is 240 - 74 - 60 = 106 high.
        return ARect(0, kProgressTop, size.fWidth, size.fHeight - kProgressTop - 60);
    }

    ARect LabelBounds(const ASize& size)
    {
        const ARect band = ProgressBandBounds(size);
        // Centres the 30-high label in the band: with a 106-high band its top is 74 + (106 - 30) /
        // 2 = 112.
        return ARect(8, band.Top() + (band.Height() - kLabelHeight) / 2, 67, kLabelHeight);
    }

    ARect BarBounds(const ASize& size)
    {
        const ARect label = LabelBounds(size);
        // The bar starts at the label's right edge, 3 lower and 4 shorter than the label, and
        // stops 8 short of the screen's right side.
        return ARect(label.Right(), label.Top() + 3, size.fWidth - label.Right() - 8, label.Height() - 4);
    }
}

void AProgressScreen::Progress(const std::string& message, BroadcastMessageId progressMessage, Callback callback,
                               void* first, void* second, bool labelOnly, bool cancelAllowed)
{
    // A progress broadcast on another thread waits until the screen is complete and shown.
    AScreenManager::ScopedLock lock(*AScreenManager::Installed());
    AProgressScreen* screen = new AProgressScreen(progressMessage, labelOnly, cancelAllowed);
    screen->SetMessage(message);
    screen->SetCallback(callback, first, second);
    screen->Show();
}

AProgressScreen::AProgressScreen(long progressMessage, bool labelOnly, bool cancelAllowed)
    : fProgressMessage(std::numeric_limits<long>::max()),
      fMessageBand(ARect(0, kBandTop, Size().fWidth, kMessageHeight), this, kDisplayColorDeepBlue),
      fMessage(ARect(0, kBandTop, Size().fWidth, kMessageHeight), "<none>", &fMessageBand),
      fProgressBand(ProgressBandBounds(Size()), this, kDisplayColorDeepBlue),
      fProgressLabel(LabelBounds(Size()), "Progress", &fProgressBand),
      fBar(BarBounds(Size()), true, &fProgressBand),
      fCancelAllowed(cancelAllowed)
{
    // Allowed because HandleEventImpl reads nothing of the events it declines.
    SetReleasesSwallowedPayloads(true);

    fMessageBand.SetHas3dLook(true);
    fMessage.SetJustification(kJustifyHorizontallyCentred);
    fMessage.SetTextColor(kDisplayColorWhite);
    fMessage.SetTextSizeInPixels(18);

    fProgressBand.Frame(true, 1);
    fProgressBand.SetFrameColor(kDisplayColorWhite);

    fProgressLabel.SetTextColor(kDisplayColorSilver);
    fProgressLabel.SetTextSizeInPixels(14);

    fBar.SetErase(true);
    fBar.SetColor(kDisplayColorSlateBlue);
    fBar.SetValue(0.0f);

    SetCallback(nullptr, nullptr, nullptr);
    SetProgressMessageId(progressMessage);

    SetFButtonLabel(std::string(), kFButton1);
    SetFButtonLabel(std::string(), kFButton2);
    SetFButtonLabel(std::string(), kFButton3);
    SetFButtonLabel(cancelAllowed ? "Cancel" : "", kFButton4);
    if (labelOnly)
    {
        // Set per button rather than through SetFButtonsLabelOnly, so the arrows keep their bounds
        // and FButtonsLabelOnly stays false.
        for (int i = kFButton1; i <= kFButton4; ++i)
            SetFButtonLabelOnly(true, static_cast<FButtonIndex>(i));
    }
}

AProgressScreen::~AProgressScreen()
{
    ABroadcaster::RemoveListener(this);
}

void AProgressScreen::SetMessage(const std::string& message)
{
    fMessage.SetText(message);
}

void AProgressScreen::SetCallback(Callback callback, void* first, void* second)
{
    fCallback = callback;
    fFirst = first;
    fSecond = second;
}

void AProgressScreen::SetProgressMessageId(long id)
{
    // The id is parked at the largest long while the listener is switched, so a message of the old
    // id arriving meanwhile is compared against that value; the new id is stored only after the
    // listener is registered.
    fProgressMessage = std::numeric_limits<long>::max();
    ABroadcaster::RemoveListener(this);
    ABroadcaster::AddListenerForMessage(static_cast<BroadcastMessageId>(id), this);
    fProgressMessage = id;
}

void AProgressScreen::SetProgressBar(float fraction)
{
    // Once an end has begun, later fractions are dropped instead of moving a bar that is about to
    // be deleted.
    if (fEnding)
        return;
    {
        // The LCD paints the top screen under the same lock.
        AScreenManager::ScopedLock lock(*AScreenManager::Installed());
        fBar.SetValue(fraction);
    }
    // Example: 0.5 only moves the bar, while 1.0 or anything above ends the screen as not
    // cancelled.
    if (fraction >= 1.0f)
        End(false);
}

void AProgressScreen::End(bool cancelled)
{
    bool expected = false;
    // Only the first caller, on any thread, swaps false to true and goes on; every later call
    // returns here.
    if (!fEnding.compare_exchange_strong(expected, true))
        return;
    // Both wait until other threads are out of this screen: the progress listener and the
    // firmware thread's event handling.
    ABroadcaster::RemoveListener(this);
    Remove();
    // The callback runs with the screen already off the stack and no longer listening, before the
    // delete.
    if (fCallback != nullptr)
        fCallback(cancelled, fFirst, fSecond);
    delete this;
}

void AProgressScreen::HandleFunctionButtonEvent(AScreen::FButtonIndex button)
{
    if (fCancelAllowed && button == kFButton4)
        End(true);
}

bool AProgressScreen::HandleEventImpl(const AFirmwareEvent& event)
{
    if (event.Type() != FunctionButton)
        return false;
    // Arrow clicks arrive with identifiers 5 and 6 and are taken here without effect.
    HandleFunctionButtonEvent(static_cast<AScreen::FButtonIndex>(event.IntValue()));
    return true;
}

void AProgressScreen::ListenerMessage(const MessageInfo& info)
{
    if (info.fId != fProgressMessage)
        return;
    AFloatMessage progress;
    if (!info.fEnvelope.GetMessage(progress))
        throw AImplementationException("Envelope did not contain requested type.");
    SetProgressBar(progress.FloatValue());
    // Nothing of the screen is touched from here on: it may be gone.
    AFirmwareServices::Redraw(true);
}

void AProgressScreen::Display(ADisplay& display)
{
    PreDraw(display);
    // Each band is drawn before the texts and bar parented to it, so they paint over the band's
    // colour.
    fMessageBand.Draw(display);
    fMessage.Draw(display);
    fProgressBand.Draw(display);
    fProgressLabel.Draw(display);
    fBar.Draw(display);
    PostDraw(display);
}
