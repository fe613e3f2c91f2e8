#include "firmware/modes/sample/ASample.h"

#include "engine/samples/Sample.h"

#include <exception>

ASample::ASample(const ASampleFile& file) : fFile(file)
{
    // A file that is missing or no sample (the blank new sample before it is recorded among
    // them) gives no engine sample.
    if (!file.Exists())
        return;
    try
    {
        fSample.reset(D2Urod::Sample::load(file));
    }
    catch (const std::exception&)
    {
        fSample.reset();
    }
}

ASample::~ASample() = default;
