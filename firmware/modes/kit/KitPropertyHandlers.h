#pragma once

#include "firmware/modes/kit/AAutochopDataProperty.h"
#include "firmware/modes/kit/AConstIntKitProperty.h"
#include "firmware/modes/kit/AFloatInstrumentProperty.h"
#include "firmware/modes/kit/AFloatLayerProperty.h"
#include "firmware/modes/kit/AInstrumentEffectSendProperty.h"
#include "firmware/modes/kit/AIntInstrumentProperty.h"
#include "firmware/modes/kit/AKitKeyspanNoteIndex.h"
#include "firmware/modes/kit/AKitNonProperty.h"
#include "firmware/modes/kit/AKitSamplePointProperty.h"
#include "firmware/modes/kit/AKitSoftKeyFunction.h"
#include "firmware/modes/kit/ALayerVelocityProperty.h"
#include "firmware/modes/kit/APanProperty.h"
#include "firmware/modes/kit/APitchProperty.h"
#include "firmware/modes/kit/AScaledFloatInstrumentProperty.h"
#include "firmware/modes/kit/AScaledFloatLayerProperty.h"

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
