#include "firmware/modes/sample/ASample.h"

#include "engine/samples/Sample.h"
#include "firmware/modes/sample/ASampleFile.h"

ASample::ASample(const AHardwareFile& file) : fSample(D2Urod::Sample::load(ASampleFile(file)))
{
}

ASample::~ASample() = default;
