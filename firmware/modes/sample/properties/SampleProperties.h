#pragma once

#include "firmware/modes/sample/properties/AConstIntSampleProperty.h"
#include "firmware/modes/sample/properties/ASamplePointProperty.h"
#include "firmware/modes/sample/properties/ASamplePropertyHandler.h"

// The sample values of sample mode's pages: the main table (input and recording values) and
// the trim table (trim points, auto-trim level, view), found by name through ASample.
namespace SampleProperties
{
    constexpr int kNumHandlers = 6;
    constexpr int kNumTrimHandlers = 4;

    extern const ASamplePropertyHandler* const sPropertyHandlers[kNumHandlers];
    extern const ASamplePropertyHandler* const sTrimPropertyHandlers[kNumTrimHandlers];

    extern const ASamplePropertyHandler sInputGainHandler;
    extern const ASamplePropertyHandler sSamplingBitDepthHandler;
    extern const ASamplePropertyHandler sFreakSendHandler;
    extern const ASamplePropertyHandler sDelaySendHandler;
    extern const ASamplePropertyHandler sVerbSendHandler;
    extern const ASamplePropertyHandler sRecordConfigurationHandler;
    extern const ASamplePointProperty sStartPointHandler;
    extern const ASamplePointProperty sEndPointHandler;
    extern const ASamplePointProperty sAutoTrimLevelHandler;
    extern const ASamplePropertyHandler sViewModeHandler;
    extern const AConstIntSampleProperty sZero;
    extern const ASamplePointProperty sUpperBoundEndPoint;
    extern const ASamplePointProperty sSampleTotalFramesHandler;
}

// "16" for 1, "24" for any other value.
const char* BoolToBitDepth(int value, char* buffer, int size);
