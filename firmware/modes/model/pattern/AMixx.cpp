/*
 * Holds a track's mix values as integers and maps them onto 0 … 1 by the class limits before
 * putting them on an engine note. Filter parameters are reached by index through a check that
 * throws, and the filter mode renames parameter 1.
 */
#include "firmware/modes/model/pattern/AMixx.h"

#include "engine/model/Note.h"
#include "base/errors/AImplementationException.h"

namespace
{
    float PercentOfRange(int value, int minimum, float range)
    {
        // No clamping: pan 35 with minimum -70 and range 140 gives 105 / 140 = 0.75, and a level
        // of 200 gives about 1.57.
        return static_cast<float>(value - minimum) / range;
    }

    void CheckIndex(int index)
    {
        if (index < 0 || index >= AMixx::kNumFilterParams)
            throw AImplementationException("AMixx: Illegal filter param index. Must be 0 or 1");
    }
}

AMixx::AMixx()
    : fLevel(100)
    , fPan(kPanCenter)
    , fFreakSend(DefaultSend())
    , fDelaySend(DefaultSend())
    , fVerbSend(DefaultSend())
    , fFilterMode(0)
    , fFilterParams{{"Freq", 63}, {"Q", 63}}
{
}

void AMixx::SetFilterMode(int mode)
{
    fFilterMode = mode;
    // Mode 0 and modes outside 1 … 7 are stored but keep the name parameter 1 had before.
    if (mode >= 1 && mode <= 4)
        fFilterParams[1].first = "Q";
    else if (mode >= 5 && mode <= 7)
        fFilterParams[1].first = "Gain";
}

const std::pair<std::string, int>& AMixx::FilterParam(int index) const
{
    CheckIndex(index);
    return fFilterParams[index];
}

void AMixx::SetFilterParamValue(int index, int value)
{
    CheckIndex(index);
    fFilterParams[index].second = value;
}

float AMixx::NormalizedLevel() const
{
    // The range is worked out once, on the first call, from the constant limits.
    static const float range = static_cast<float>(MaxLevel() - MinLevel());
    return PercentOfRange(fLevel, MinLevel(), range);
}

float AMixx::NormalizedPan() const
{
    static const float range = static_cast<float>(MaxPan() - MinPan());
    return PercentOfRange(fPan, MinPan(), range);
}

float AMixx::NormalizedFreakSend() const
{
    static const float range = static_cast<float>(MaxSend() - MinSend());
    return PercentOfRange(fFreakSend, MinSend(), range);
}

float AMixx::NormalizedDelaySend() const
{
    static const float range = static_cast<float>(MaxSend() - MinSend());
    return PercentOfRange(fDelaySend, MinSend(), range);
}

float AMixx::NormalizedVerbSend() const
{
    static const float range = static_cast<float>(MaxSend() - MinSend());
    return PercentOfRange(fVerbSend, MinSend(), range);
}

std::pair<std::string, float> AMixx::NormalizedFilterParam(int index) const
{
    static const float range = static_cast<float>(MaxFilterParamValue() - MinFilterParamValue());
    const std::pair<std::string, int>& param = FilterParam(index);
    return {param.first, PercentOfRange(param.second, MinFilterParamValue(), range)};
}

void AMixx::ApplyToNote(boost::shared_ptr<D2Urod::Note>& note) const
{
    if (!note)
        return;
    note->set_velocity(note->get_velocity() * NormalizedLevel());
    // For a note made with right pan 0.5: pan 0 (0.5) gives right 0.25 and left 0.25, and pan 70
    // (1.0) keeps right 0.5 and gives left 0.
    note->set_pan_r(note->get_pan_r() * NormalizedPan());
    note->set_pan_l(0.5f - note->get_pan_r());
    note->SetTrackEffectSend(2, NormalizedFreakSend());
    note->SetTrackEffectSend(1, NormalizedDelaySend());
    note->SetTrackEffectSend(0, NormalizedVerbSend());
    note->SetTrackFilterMode(fFilterMode);
    // Divides by a fixed 127 rather than going through NormalizedFilterParam; with the 0 … 127
    // limits both give the same value.
    note->SetInitialTrackFilterParams(static_cast<float>(fFilterParams[0].second) / 127.0f,
                                      static_cast<float>(fFilterParams[1].second) / 127.0f);
}
