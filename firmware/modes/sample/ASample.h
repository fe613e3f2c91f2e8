#pragma once

#include "base/files/ASampleFile.h"

#include <boost/shared_ptr.hpp>

namespace D2Urod
{
    class Sample;
}

// The editable sample of sample mode. So far its file and its engine sample; recording, edits,
// undo and the per-sample values join this class.
class ASample
{
public:
    // Loads the file into an engine sample; a file that cannot be loaded leaves it empty.
    explicit ASample(const ASampleFile& file);
    ~ASample();

    ASample(const ASample&) = delete;
    ASample& operator=(const ASample&) = delete;

    const ASampleFile& File() const { return fFile; }
    // The engine sample, shared with the layers that play it; empty when none was loaded.
    boost::shared_ptr<D2Urod::Sample> Sample() const { return fSample; }

private:
    ASampleFile fFile;
    boost::shared_ptr<D2Urod::Sample> fSample;
};
