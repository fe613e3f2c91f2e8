#pragma once

#include "firmware/modes/sample/ASampleFile.h"

// The editable sample of sample mode. So far its file; the engine sample, recording, edits,
// undo and the per-sample values join this class.
class ASample
{
public:
    explicit ASample(const ASampleFile& file) : fFile(file) {}

    const ASampleFile& File() const { return fFile; }

private:
    ASampleFile fFile;
};
