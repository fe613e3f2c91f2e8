#pragma once

#include "firmware/modes/kit/properties/AConstIntKitProperty.h"
#include "firmware/modes/kit/properties/AFloatLayerProperty.h"
#include "firmware/modes/kit/properties/APropertyLimiter.h"

// The pitch of a layer in semitones, kept within -24..24 by its limiter. Its value is the
// pitch in hundredths of a semitone (range 0..100, so that one unit of Increment is one
// semitone); Set adds semitones.
class APitchProperty : public AFloatLayerProperty, public APropertyLimiter
{
public:
    APitchProperty(const char* name, bool selectable);

    void Set(ADrumkit* kit, int note, int layer, float amount) const override;
    void Increment(ADrumkit* kit, int note, int layer, int steps) const override;

private:
    // Limits and stores a pitch.
    void Store(const boost::shared_ptr<D2Urod::InstrumentLayer>& layer, float pitch, ADrumkit* kit, int note,
               int slot) const;
};

// The pitch bounds: "Pitch Lower" (-24) and "Pitch Upper" (24).
extern AConstIntKitProperty lowerPitchBound;
extern AConstIntKitProperty upperPitchBound;
