#pragma once

#include "base/messages/AMessage.h"

#include <cstdint>

// A Mixx parameter of one pattern track (kind 6). Base parameter ids: 1 level, 9 pan,
// 17 filter parameter one, 25 filter parameter two.
class ATrackParamMessage : public AMessage
{
public:
    ATrackParamMessage() : AMessage(6), fBaseParamId(0), fValue(0.0f), fTrackIndex(0) {}
    ATrackParamMessage(int baseParamId, int trackIndex, float value)
        : AMessage(6), fBaseParamId(baseParamId), fValue(value), fTrackIndex(trackIndex)
    {
    }
    ~ATrackParamMessage() override;

    std::string MessageString() const override;

    int BaseParamId() const { return fBaseParamId; }
    int TrackIndex() const { return fTrackIndex; }
    float Value() const { return fValue; }

private:
    int32_t fBaseParamId;
    float fValue;
    int32_t fTrackIndex;
};
