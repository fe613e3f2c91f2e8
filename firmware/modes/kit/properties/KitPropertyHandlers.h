#pragma once

#include "firmware/modes/kit/properties/AAutochopDataProperty.h"
#include "firmware/modes/kit/properties/AConstIntKitProperty.h"
#include "firmware/modes/kit/properties/AFloatInstrumentProperty.h"
#include "firmware/modes/kit/properties/AFloatLayerProperty.h"
#include "firmware/modes/kit/properties/AInstrumentEffectSendProperty.h"
#include "firmware/modes/kit/properties/AIntInstrumentProperty.h"
#include "firmware/modes/kit/properties/AKitKeyspanNoteIndex.h"
#include "firmware/modes/kit/properties/AKitNonProperty.h"
#include "firmware/modes/kit/properties/AKitSamplePointProperty.h"
#include "firmware/modes/kit/mode/AKitSoftKeyFunction.h"
#include "firmware/modes/kit/properties/ALayerVelocityProperty.h"
#include "firmware/modes/kit/properties/APanProperty.h"
#include "firmware/modes/kit/properties/APitchProperty.h"
#include "firmware/modes/kit/properties/AScaledFloatInstrumentProperty.h"
#include "firmware/modes/kit/properties/AScaledFloatLayerProperty.h"

#include <cstddef>

// The kit and instrument mode's property handlers: one object per editable kit value and per
// soft key, built at start-up and shared by every kit mode. Kit mode sets the ranges of the
// keyspan, chop and sample-point handlers before it uses them; the two chop handlers bound
// each other (start below end, end above start).
extern AScaledFloatLayerProperty sVolumeProperty;
extern APanProperty sPanProperty;
extern APitchProperty sPitchHandler;
extern AIntInstrumentProperty sTriggerHandler;
extern AIntInstrumentProperty sVoiceGroupHandler;
extern AInstrumentEffectSendProperty sVerbSendHandler;
extern AInstrumentEffectSendProperty sDelaySendHandler;
extern AScaledFloatInstrumentProperty sAttackHandler;
extern AScaledFloatInstrumentProperty sDecayHandler;
extern AFloatInstrumentProperty sSustainHandler;
extern AScaledFloatInstrumentProperty sReleaseHandler;
extern AFloatLayerProperty sCutOffHandler;
extern AScaledFloatLayerProperty sResonanceHandler;
extern AConstIntKitProperty sZero;
extern ALayerVelocityProperty sUpperBoundEndVelocity;
extern ALayerVelocityProperty sStartVelocityHandler;
extern ALayerVelocityProperty sEndVelocityHandler;
extern AKitSamplePointProperty sUpperBoundEndPoint;
extern AKitSamplePointProperty sStartPointHandler;
extern AKitSamplePointProperty sSampleTotalFramesHandler;
extern AKitSamplePointProperty sEndPointHandler;
extern AKitSoftKeyFunction sAutochopHandler;
extern AKitSoftKeyFunction sKeyspanHandler;
extern AKitNonProperty sEmptyPropHandler;
extern AKitSoftKeyFunction sRenameHandler;
extern AKitSoftKeyFunction sEditHandler;
extern AKitSoftKeyFunction sNewKitHandler;
extern AKitSoftKeyFunction sBrowseKitHandler;
extern AKitSoftKeyFunction sCancelKeyspanHandler;
extern AKitSoftKeyFunction sCompleteKeyspanHandler;
extern AKitKeyspanNoteIndex sKeyspanStartNoteHandler;
extern AKitKeyspanNoteIndex sKeyspanEndNoteHandler;
extern AAutochopDataProperty sAutochopChopStartHandler;
extern AAutochopDataProperty sAutochopChopEndHandler;

// The handlers found by name, in this order.
constexpr size_t kPropertyCount = 30;
extern const AKitPropertyHandler* const kProperties[kPropertyCount];
