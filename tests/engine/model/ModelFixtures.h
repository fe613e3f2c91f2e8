#pragma once

#include "engine/samples/ASampleData.h"
#include "engine/samples/Sample.h"
#include "engine/model/InstrumentLayer.h"
#include "base/files/ASampleFile.h"
#include "base/files/AHardwareFile.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <string>

namespace ModelFixtures
{
    // A silent mono sample of `frames` frames under a name no other test uses (the sample
    // cache shares data by file name).
    inline boost::shared_ptr<D2Urod::Sample> MakeSample(unsigned frames)
    {
        static std::atomic<int> sCount{0};
        const std::string name = "samples/modelfixture" + std::to_string(++sCount) + ".wav";
        auto* left = new float[frames == 0 ? 1 : frames]();
        boost::shared_ptr<D2Urod::ASampleData> data(
            new D2Urod::ASampleData(static_cast<int>(frames), 44100, left, nullptr, false, 0, frames));
        return boost::shared_ptr<D2Urod::Sample>(
            new D2Urod::Sample(frames, ASampleFile(AHardwareFile(name, AFilesystem())), data));
    }

    // A layer over a fresh MakeSample.
    inline boost::shared_ptr<D2Urod::InstrumentLayer> MakeLayer(unsigned frames = 100)
    {
        return boost::shared_ptr<D2Urod::InstrumentLayer>(new D2Urod::InstrumentLayer(MakeSample(frames)));
    }
}
