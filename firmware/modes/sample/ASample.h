#pragma once

#include <boost/shared_ptr.hpp>

class AHardwareFile;

namespace D2Urod
{
    class Sample;
}

// The sample sample mode edits. So far what browsing needs of it: a sample file loaded into
// an engine sample; editing, saving and the sample's settings join this class.
class ASample
{
public:
    // Loads the file; throws AFileException when it cannot be read. A file the loader
    // refuses leaves the sample empty.
    explicit ASample(const AHardwareFile& file);
    ~ASample();

    ASample(const ASample&) = delete;
    ASample& operator=(const ASample&) = delete;

    // The engine sample, shared with the layers that play it; empty when none was loaded.
    boost::shared_ptr<D2Urod::Sample> Sample() const { return fSample; }

private:
    boost::shared_ptr<D2Urod::Sample> fSample;
};
