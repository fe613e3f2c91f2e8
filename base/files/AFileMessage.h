#pragma once

#include "base/messages/AMessage.h"
#include "base/files/AHardwareFile.h"

#include <utility>

// A copy of one file reference (kind 7), e.g. a mode's new current file.
class AFileMessage : public AMessage
{
public:
    explicit AFileMessage(AHardwareFile file) : AMessage(7), fFile(std::move(file)) {}
    ~AFileMessage() override;

    // "File message = " and the file's absolute path.
    std::string MessageString() const override;

    AHardwareFile File() const { return fFile; }

private:
    AHardwareFile fFile;
};
