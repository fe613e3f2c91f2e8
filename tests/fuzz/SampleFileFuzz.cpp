// The sample file decoder (WAV, AIFF and the other formats libsndfile reads), and the
// sample built on what it decoded.

#include "FuzzSupport.h"

#include "engine/samples/ASampleData.h"
#include "engine/samples/Sample.h"
#include "base/errors/AFileException.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    boost::shared_ptr<D2Urod::ASampleData> decoded;
    try
    {
        decoded = D2Urod::Sample::DecodeFromMemory(data, size, "fuzz.wav");
    }
    catch (const AFileException&)
    {
        return 0;
    }
    if (!decoded)
        return 0;
    AFilesystem::MountInfo mount;
    mount.fMountPath = "/nonexistent/fuzz";
    const ASampleFile file(AHardwareFile("fuzz/sample.wav", AFilesystem("fuzz", "Fuzz", mount, "")));
    std::unique_ptr<D2Urod::Sample> sample(
        new D2Urod::Sample(static_cast<unsigned>(decoded->FrameCount()), file, decoded));
    // Reading the whole range and its loop stays inside the frames.
    const unsigned frames = static_cast<unsigned>(decoded->FrameCount());
    if (sample->get_end_frame() > frames || (decoded->Looped() && decoded->LoopEndFrame() > frames))
        __builtin_trap();
    sample->Peak();
    sample->GetAutoTrimStart(-40.0f);
    sample->GetAutoTrimEnd(-40.0f);
    sample->CreateOverview(64, 0, static_cast<int>(frames));
    return 0;
}
