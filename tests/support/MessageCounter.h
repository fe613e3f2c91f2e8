#pragma once

#include "base/messages/ABroadcaster.h"
#include "base/messages/AListener.h"

#include <atomic>

namespace TestSupport
{
    // Counts broadcasts of one id, from any thread, while it lives.
    class MessageCounter : public AListener
    {
    public:
        explicit MessageCounter(BroadcastMessageId id) { ABroadcaster::AddListenerForMessage(id, this); }
        ~MessageCounter() override { ABroadcaster::RemoveListener(this); }
        void ListenerMessage(const MessageInfo&) override { ++fCount; }
        std::atomic<int> fCount{0};
    };
}
