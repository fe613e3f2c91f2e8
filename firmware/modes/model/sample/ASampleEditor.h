#pragma once

#include "base/files/AHardwareFile.h"

// What sample mode offers a mode that opens it as a child on one sample file (kit mode's new
// sample for a pad, export mode's mixdown), and what that mode takes back when it closes.
class ASampleEditor
{
public:
    ASampleEditor() = default;

    // Opens the file as the one sample edited; false when it cannot be read.
    virtual bool LockSample(const AHardwareFile& file) = 0;
    // The file of the sample being edited; an empty file when there is none.
    virtual AHardwareFile EditedSampleFile() const = 0;

protected:
    // Never deleted through the interface.
    ~ASampleEditor() = default;
    ASampleEditor(const ASampleEditor&) = default;
    ASampleEditor& operator=(const ASampleEditor&) = default;
};
