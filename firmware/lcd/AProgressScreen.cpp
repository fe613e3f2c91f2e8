/*
 * Implements a self-owning progress screen that listens for one broadcast message id. Each such
 * message must carry an AFloatMessage, whose value becomes the bar's fraction, and a fraction of 1
 * or more ends the screen. Ending unregisters the listener, calls the callback with the cancelled
 * flag and both user pointers, then deletes the screen.
 */
#include "firmware/lcd/AProgressScreen.h"

#include "firmware/core/ABroadcaster.h"
#include "firmware/core/AFloatMessage.h"
#include "firmware/core/AImplementationException.h"

#include <limits>

void AProgressScreen::Progress(const std::string& message, BroadcastMessageId progressMessage, Callback callback,
                               void* a, void* b, bool labelOnly, bool cancelAllowed)
{
    AProgressScreen* screen = new AProgressScreen(progressMessage, labelOnly, cancelAllowed);
    screen->SetMessage(message);
    screen->SetCallback(callback, a, b);
}

AProgressScreen::AProgressScreen(long progressMessage, bool labelOnly, bool cancelAllowed)
    : fCallback(nullptr)
    , fUser1(nullptr)
    , fUser2(nullptr)
    , fProgressMessage(std::numeric_limits<long>::max())
    , fMessage("<none>")
    , fValue(0.0f)
    , fLabelOnly(labelOnly)
    , fCancelAllowed(cancelAllowed)
{
    SetCallback(nullptr, nullptr, nullptr);
    SetProgressMessageId(progressMessage);
}

AProgressScreen::~AProgressScreen() = default;

void AProgressScreen::SetMessage(const std::string& message)
{
    fMessage = message;
}

void AProgressScreen::SetCallback(Callback callback, void* a, void* b)
{
    fCallback = callback;
    fUser1 = a;
    fUser2 = b;
}

void AProgressScreen::SetProgressMessageId(long id)
{
    // The old registration is dropped before the new id is added, so the screen listens for one id
    // at a time.
    fProgressMessage = std::numeric_limits<long>::max();
    ABroadcaster::RemoveListener(this);
    ABroadcaster::AddListenerForMessage(static_cast<BroadcastMessageId>(id), this);
    fProgressMessage = id;
}

void AProgressScreen::SetProgressBar(float fraction)
{
    fValue = fraction;
    if (fraction >= 1.0f)
        End(false);
}

void AProgressScreen::End(bool cancelled)
{
    // Unregistering comes before the callback and the delete, so no broadcast reaches the deleted
    // screen.
    ABroadcaster::RemoveListener(this);
    if (fCallback != nullptr)
        fCallback(cancelled, fUser1, fUser2);
    delete this;
}

void AProgressScreen::HandleFunctionButtonEvent(int button)
{
    // Only button index 3 cancels, and only when the screen was created with cancelAllowed.
    if (fCancelAllowed && button == 3)
        End(true);
}

void AProgressScreen::ListenerMessage(const MessageInfo& info)
{
    if (info.fId != fProgressMessage)
        return;
    AFloatMessage progress;
    // A message with the matching id but no float payload throws instead of moving the bar.
    if (!info.fEnvelope.GetMessage(progress))
        throw AImplementationException("Envelope did not contain requested type.");
    SetProgressBar(progress.FloatValue());
}
