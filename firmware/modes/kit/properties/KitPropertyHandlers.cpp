/*
 * Defines the kit handlers. Each one is wired to an engine getter and setter pair, a value range,
 * units and a formatter, and the handlers the user reaches are collected into kProperties. The
 * velocity, sample-point and chop handlers also take lower and upper bound handlers with inclusive
 * flags, so one handler's value is limited by another's current reading. The starred helpers hold
 * only a constant or a read-only reading and serve solely as bounds, so they are left out of
 * kProperties. The globals in this file are built in the order they appear.
 */
#include "firmware/modes/kit/properties/KitPropertyHandlers.h"

#include "engine/model/Instrument.h"
#include "engine/model/InstrumentLayer.h"
#include "engine/samples/Sample.h"

using D2Urod::Instrument;
using D2Urod::InstrumentLayer;
using D2Urod::Sample;

// Layer gain uses scale 5.0 and exponent 1.0 through the scaled layer conversion.
AScaledFloatLayerProperty sVolumeProperty("Volume", 0, 127, AProperty::kLevelUnits, 5.0f, IntToString,
                                          &InstrumentLayer::set_gain, &InstrumentLayer::get_gain, true, 1.0f);
APanProperty sPanProperty("Pan");
APitchProperty sPitchHandler("Pitch", true);
// Trigger mode takes 0 to 3 and voice group takes -1 to 6. Both are int fields on the instrument
// rather than on a layer, and each is shown through its own formatter.
AIntInstrumentProperty sTriggerHandler("Trigger", 0, 3, AProperty::kStepUnits, TriggerFormatter,
                                       &Instrument::set_trigger_mode, &Instrument::get_trigger_mode, true);
AIntInstrumentProperty sVoiceGroupHandler("Voice Grp", -1, 6, AProperty::kStepUnits, VoiceGroupFormatter,
                                          &Instrument::set_mute_group, &Instrument::get_mute_group, true);
AInstrumentEffectSendProperty sVerbSendHandler("Verb Snd", 0, 127, AProperty::kLevelUnits, IntToString, 0,
                                               &Instrument::set_fx_level, &Instrument::get_fx_level, true);
AInstrumentEffectSendProperty sDelaySendHandler("Delay Snd", 0, 127, AProperty::kLevelUnits, IntToString, 1,
                                                &Instrument::set_fx_level, &Instrument::get_fx_level, true);
// Attack, decay and release all use scale 441000 and exponent 2.5. Sustain is a plain float field
// with no curve.
AScaledFloatInstrumentProperty sAttackHandler("Attack", 0, 127, AProperty::kLevelUnits, 441000.0f, IntToString,
                                              &Instrument::set_attack, &Instrument::get_attack, true, 2.5f);
AScaledFloatInstrumentProperty sDecayHandler("Decay", 0, 127, AProperty::kLevelUnits, 441000.0f, IntToString,
                                             &Instrument::set_decay, &Instrument::get_decay, true, 2.5f);
AFloatInstrumentProperty sSustainHandler("Sustain", 0, 127, AProperty::kLevelUnits, IntToString,
                                         &Instrument::set_sustain, &Instrument::get_sustain, true);
AScaledFloatInstrumentProperty sReleaseHandler("Release", 0, 127, AProperty::kLevelUnits, 441000.0f, IntToString,
                                               &Instrument::set_release, &Instrument::get_release, true, 2.5f);
// Filter cutoff is stored unscaled, while resonance goes through scale 0.94 with exponent 1.0.
AFloatLayerProperty sCutOffHandler("Cut off", 0, 127, AProperty::kLevelUnits, IntToString,
                                   &InstrumentLayer::set_filter_cutoff, &InstrumentLayer::get_filter_cutoff, true);
AScaledFloatLayerProperty sResonanceHandler("Res", 0, 127, AProperty::kLevelUnits, 0.94f, IntToString,
                                            &InstrumentLayer::set_filter_resonance,
                                            &InstrumentLayer::get_filter_resonance, true, 1.0f);
// A constant 0 that serves as the inclusive lower bound of both the start velocity and the start
// point.
AConstIntKitProperty sZero("*Zero*", 0);
// Reads a layer's end velocity with no setter and no bounds of its own. It is the exclusive upper
// bound of the start velocity, kept separate from sEndVelocityHandler, which is itself bounded by
// the start velocity.
ALayerVelocityProperty sUpperBoundEndVelocity("*Upper Bound*", 0, 127, AProperty::kLevelUnits, IntToString, nullptr,
                                              &InstrumentLayer::get_end_velocity, true, nullptr, false, nullptr,
                                              false);
// Start velocity is at least 0 and below the end velocity. For example, with an end of 100, a
// requested 120 hits the exclusive upper bound and becomes 99.
ALayerVelocityProperty sStartVelocityHandler("Start Vel", 0, 127, AProperty::kLevelUnits, IntToString,
                                             &InstrumentLayer::set_start_velocity,
                                             &InstrumentLayer::get_start_velocity, true, &sZero, true,
                                             &sUpperBoundEndVelocity, false);
// End velocity must be above the start velocity and has no upper bound handler. For example, with
// a start of 40, a requested 30 becomes 41.
ALayerVelocityProperty sEndVelocityHandler("End Vel", 0, 127, AProperty::kLevelUnits, IntToString,
                                           &InstrumentLayer::set_end_velocity, &InstrumentLayer::get_end_velocity,
                                           true, &sStartVelocityHandler, false, nullptr, false);
// Reads the sample's end frame with no setter. It is the exclusive upper bound of the start point.
AKitSamplePointProperty sUpperBoundEndPoint("*Upper Bound*", 0, 23000, AProperty::kSampleFrameUnits, IntToString,
                                            nullptr, &Sample::get_end_frame, true, nullptr, false, nullptr, false);
// Start point runs from 0 inclusive up to one frame below the sample's end frame.
AKitSamplePointProperty sStartPointHandler("Start Pt", 0, 23000, AProperty::kSampleFrameUnits, IntToString,
                                           &Sample::set_start_frame, &Sample::get_start_frame, true, &sZero, true,
                                           &sUpperBoundEndPoint, false);
// The sample's total frame count, read-only. It is the inclusive upper bound of the end point.
AKitSamplePointProperty sSampleTotalFramesHandler("*Total Frames*", 0, 23000, AProperty::kSampleFrameUnits,
                                                  IntToString, nullptr, &Sample::get_total_frames, true, nullptr,
                                                  false, nullptr, false);
// End point must be above the start point and at most the total frames. For example, with a start
// of 100 and 1000 total frames, 1200 becomes 1000 and 50 becomes 101, because the lower bound is
// applied last.
AKitSamplePointProperty sEndPointHandler("End Pt", 0, 23000, AProperty::kSampleFrameUnits, IntToString,
                                         &Sample::set_end_frame, &Sample::get_end_frame, true, &sStartPointHandler,
                                         false, &sSampleTotalFramesHandler, true);
// Soft-key entries carry only a label and an empty formatter, yet they sit in kProperties beside
// the value handlers.
AKitSoftKeyFunction sAutochopHandler("Autochop", EmptyFormatter);
AKitSoftKeyFunction sKeyspanHandler("Keyspan", EmptyFormatter);
AKitNonProperty sEmptyPropHandler("", EmptyFormatter);
AKitSoftKeyFunction sRenameHandler("File", EmptyFormatter);
AKitSoftKeyFunction sEditHandler("Edit", EmptyFormatter);
AKitSoftKeyFunction sNewKitHandler("New", EmptyFormatter);
AKitSoftKeyFunction sBrowseKitHandler("Browse", EmptyFormatter);
AKitSoftKeyFunction sCancelKeyspanHandler("Cancel", EmptyFormatter);
AKitSoftKeyFunction sCompleteKeyspanHandler("Complete", EmptyFormatter);
// The keyspan note handlers take no numeric range here.
AKitKeyspanNoteIndex sKeyspanStartNoteHandler("Start", IntToString, true);
AKitKeyspanNoteIndex sKeyspanEndNoteHandler("End", IntToString, true);
// Each chop handler bounds the other exclusively: start below end, end above start. The end
// handler's address can be taken before its definition because the header declares it extern.
AAutochopDataProperty sAutochopChopStartHandler("Chop Start", IntToString, true, nullptr, false,
                                                &sAutochopChopEndHandler, false);
AAutochopDataProperty sAutochopChopEndHandler("Chop End", IntToString, true, &sAutochopChopStartHandler, false,
                                              nullptr, false);

// The array must hold exactly kPropertyCount entries: more fails to compile, and fewer would leave
// null pointers at the end. Its order differs from the definitions (delay send before reverb send,
// keyspan end before start).
const AKitPropertyHandler* const kProperties[kPropertyCount] = {
    &sVolumeProperty,           &sPanProperty,           &sPitchHandler,
    &sCutOffHandler,            &sResonanceHandler,      &sTriggerHandler,
    &sDelaySendHandler,         &sVerbSendHandler,       &sAttackHandler,
    &sDecayHandler,             &sSustainHandler,        &sReleaseHandler,
    &sStartPointHandler,        &sEndPointHandler,       &sAutochopHandler,
    &sStartVelocityHandler,     &sEndVelocityHandler,    &sVoiceGroupHandler,
    &sKeyspanHandler,           &sEmptyPropHandler,      &sRenameHandler,
    &sEditHandler,              &sNewKitHandler,         &sBrowseKitHandler,
    &sCancelKeyspanHandler,     &sCompleteKeyspanHandler, &sKeyspanEndNoteHandler,
    &sKeyspanStartNoteHandler,  &sAutochopChopStartHandler, &sAutochopChopEndHandler};
