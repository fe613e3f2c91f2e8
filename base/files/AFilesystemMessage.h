#pragma once

#include "base/messages/AMessage.h"
#include "base/files/AFilesystem.h"

// A store and whether it is mounted (kind 8).
class AFilesystemMessage : public AMessage
{
public:
    // The invalid filesystem, not mounted.
    AFilesystemMessage() : AMessage(8), fMounted(false) {}
    AFilesystemMessage(const AFilesystem& filesystem, bool mounted) : AMessage(8), fFilesystem(filesystem), fMounted(mounted) {}
    ~AFilesystemMessage() override;

    // "Filesystem message = " and the store's name.
    std::string MessageString() const override;

    const AFilesystem& Filesystem() const { return fFilesystem; }
    bool Mounted() const { return fMounted; }

private:
    AFilesystem fFilesystem;
    bool fMounted;
};
