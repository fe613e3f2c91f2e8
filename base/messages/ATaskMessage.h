#pragma once

#include "base/messages/AMessage.h"

class ACancelableTask;

// Names the background task whose job ended (kind 11). The task belongs to its owner; the
// message does not keep it alive.
class ATaskMessage : public AMessage
{
public:
    ATaskMessage() : AMessage(11), fTask(nullptr) {}
    explicit ATaskMessage(ACancelableTask* task) : AMessage(11), fTask(task) {}
    ~ATaskMessage() override;

    std::string MessageString() const override;

    ACancelableTask* Task() const { return fTask; }

private:
    ACancelableTask* fTask;
};
