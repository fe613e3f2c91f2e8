#pragma once

#include "engine/samples/Sample.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <vector>

// What an autochop caller and the autochop dialog exchange: a private copy of the sample to
// chop, the beats found in it (frame offsets from the sample's start frame, increasing) and
// the kit note whose layer is chopped.
struct AutochopData
{
    AutochopData() = default;
    explicit AutochopData(const boost::shared_ptr<D2Urod::Sample>& sample) { SetSample(sample); }
    AutochopData(const AutochopData& other) : fBeats(other.fBeats), fSourceNote(other.fSourceNote)
    {
        SetSample(other.fSample);
    }
    AutochopData& operator=(const AutochopData& other)
    {
        if (this != &other)
        {
            fBeats = other.fBeats;
            fSourceNote = other.fSourceNote;
            SetSample(other.fSample);
        }
        return *this;
    }

    // Takes a copy of the sample (sharing its audio, with its own frame range); a missing
    // sample leaves none.
    void SetSample(const boost::shared_ptr<D2Urod::Sample>& sample)
    {
        fSample = sample ? boost::shared_ptr<D2Urod::Sample>(new D2Urod::Sample(*sample))
                         : boost::shared_ptr<D2Urod::Sample>();
    }
    const boost::shared_ptr<D2Urod::Sample>& Sample() const { return fSample; }

    std::vector<uint32_t> fBeats;
    int32_t fSourceNote = 0;
    boost::shared_ptr<D2Urod::Sample> fSample;
};
