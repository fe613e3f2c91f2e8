#pragma once

#include "firmware/modes/system/properties/AVolumeProperty.h"

// The rows of volume mode: the output table (main, headphones, line level) and the input
// table (gain, configuration, pan, the three sends). Built once at start-up; each row's Index
// is its place in its table. Also the empty row that labels a screen row with no property.
namespace VolumeProperties
{
    enum OutputProperty
    {
        kMainOutput = 0,
        kHeadphoneOutput1 = 1,
        kHeadphoneOutput2 = 2,
        kLineOutLevel = 3,
        kNumOutputProperties = 4
    };

    enum InputProperty
    {
        kInputGain = 0,
        kInputConfiguration = 1,
        kInputPan = 2,
        kInputFreakSend = 3,
        kInputDelaySend = 4,
        kInputVerbSend = 5,
        kNumInputProperties = 6
    };

    extern const AVolumeProperty* const gOutputProperties[kNumOutputProperties];
    extern const AVolumeProperty* const gInputProperties[kNumInputProperties];
    const AVolumeProperty& EmptyProperty();
}
