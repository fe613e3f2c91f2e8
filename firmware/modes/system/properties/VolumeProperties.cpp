/*
 * Defines every volume-mode row as a constant object. Each row binds one ASystemSettings getter
 * and setter through capture-free lambdas, which convert to the plain function pointers the row
 * classes store. The two tables hand out the rows by address in enum order, and each row's index
 * is the same enum value, so its Index matches its slot.
 */
#include "firmware/modes/system/properties/VolumeProperties.h"

#include "firmware/core/framework/ValueFormatters.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/modes/system/properties/AFloatVolumeProperty.h"
#include "firmware/modes/system/properties/AIntVolumeProperty.h"
#include "firmware/modes/system/properties/ANonVolumeProperty.h"

namespace VolumeProperties
{
namespace
{
    using S = ASystemSettings;

    // The row with no index, name or value, handed out by EmptyProperty.
    const ANonVolumeProperty sEmptyProp;

    // Decibel rows give their range in whole decibels, here -60 to +18.
    const AVolumeProperty sMainOutput(
        kMainOutput, "Main Output", -60, 18, AProperty::kDecibelUnits, [](const S& s) { return s.MasterVolume(); },
        [](S& s, float gain) { s.SetMasterVolume(gain); });
    // The headphones top out at +4 dB, not +18.
    const AVolumeProperty sHeadphoneOutput1(
        kHeadphoneOutput1, "Headphone 1", -60, 4, AProperty::kDecibelUnits,
        [](const S& s) { return s.Headphone1Volume(); }, [](S& s, float gain) { s.SetHeadphone1Volume(gain); });
    const AVolumeProperty sHeadphoneOutput2(
        kHeadphoneOutput2, "Headphone 2", -60, 4, AProperty::kDecibelUnits,
        [](const S& s) { return s.Headphone2Volume(); }, [](S& s, float gain) { s.SetHeadphone2Volume(gain); });
    // The explicit unsigned long return type matches the integer row's getter type. The range is 0
    // to 1, shown by LineLevelFormatter.
    const AIntVolumeProperty sLineOutLevel(
        kLineOutLevel, "Line Level", 0, 1, AProperty::kStepUnits, LineLevelFormatter,
        [](const S& s) -> unsigned long { return s.LineOutLevel(); },
        [](S& s, unsigned long level) { s.SetLineOutLevel(level); });

    const AVolumeProperty sInputGain(
        kInputGain, "Input Gain", -60, 18, AProperty::kDecibelUnits, [](const S& s) { return s.InputGain(); },
        [](S& s, float gain) { s.SetInputGain(gain); });
    const AIntVolumeProperty sInputConfiguration(
        kInputConfiguration, "Input Config", 0, 3, AProperty::kStepUnits, InputConfigurationFormatter,
        [](const S& s) -> unsigned long { return s.InputConfiguration(); },
        [](S& s, unsigned long configuration) { s.SetInputConfiguration(configuration); });
    // The pan bounds pass through float and are truncated back to int by the row's constructor.
    const AFloatVolumeProperty sInputPan(
        kInputPan, "Input Pan", static_cast<float>(S::kPanHardLeft), static_cast<float>(S::kPanHardRight),
        AProperty::kPanUnits, PanFormatter, [](const S& s) { return s.InputPan(); },
        [](S& s, float pan) { s.SetInputPan(pan); });
    // The sends are plain levels from 0 to 127, shown as numbers.
    const AIntVolumeProperty sInputFreakSend(
        kInputFreakSend, "Input Freak Send", 0, 127, AProperty::kLevelUnits, IntToString,
        [](const S& s) -> unsigned long { return s.InputFreakSend(); },
        [](S& s, unsigned long value) { s.SetInputFreakSend(value); });
    const AIntVolumeProperty sInputDelaySend(
        kInputDelaySend, "Input Delay Send", 0, 127, AProperty::kLevelUnits, IntToString,
        [](const S& s) -> unsigned long { return s.InputDelaySend(); },
        [](S& s, unsigned long value) { s.SetInputDelaySend(value); });
    const AIntVolumeProperty sInputVerbSend(
        kInputVerbSend, "Input Verb Send", 0, 127, AProperty::kLevelUnits, IntToString,
        [](const S& s) -> unsigned long { return s.InputVerbSend(); },
        [](S& s, unsigned long value) { s.SetInputVerbSend(value); });
}

// The order must follow OutputProperty, because each row's Index is also its position here.
const AVolumeProperty* const gOutputProperties[kNumOutputProperties] = {&sMainOutput, &sHeadphoneOutput1,
                                                                        &sHeadphoneOutput2, &sLineOutLevel};
// The order must follow InputProperty in the same way.
const AVolumeProperty* const gInputProperties[kNumInputProperties] = {
    &sInputGain, &sInputConfiguration, &sInputPan, &sInputFreakSend, &sInputDelaySend, &sInputVerbSend};

const AVolumeProperty& EmptyProperty()
{
    return sEmptyProp;
}
}
