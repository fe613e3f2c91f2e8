/*
 * Defines the program-wide handler constants and their two tables: plain handlers for the input
 * and recording values, and point handlers for the trim values. Each trim point is bounded by
 * handlers defined earlier in this file. The three starred handlers have no setter, are not
 * selectable and appear in neither table; they exist only to be read as bounds.
 */
#include "firmware/modes/sample/properties/SampleProperties.h"

#include "firmware/modes/sample/ASample.h"

// Ignores the buffer and returns a string literal.
const char* BoolToBitDepth(int value, char*, int)
{
    return value == 1 ? "16" : "24";
}

namespace SampleProperties
{
    const ASamplePropertyHandler sInputGainHandler("Inp. Gain", -60, 18, AProperty::kDecibelUnits, InputDBToString,
                                                   &ASample::InputGain, &ASample::SetInputGain, true);
    // The cast picks the overload of ASample::SetSamplingBitDepth that matches Setter, the one
    // taking an int.
    const ASamplePropertyHandler sSamplingBitDepthHandler("Bit Depth", 0, 1, AProperty::kStepUnits, BoolToBitDepth,
                                                          &ASample::SamplingBitDepth,
                                                          static_cast<void (ASample::*)(int)>(&ASample::SetSamplingBitDepth),
                                                          true);
    const ASamplePropertyHandler sFreakSendHandler("Freak Send", 0, 127, AProperty::kLevelUnits, IntToString,
                                                   &ASample::FreakSend, &ASample::SetFreakSend, true);
    const ASamplePropertyHandler sDelaySendHandler("Delay Send", 0, 127, AProperty::kLevelUnits, IntToString,
                                                   &ASample::DelaySend, &ASample::SetDelaySend, true);
    const ASamplePropertyHandler sVerbSendHandler("Verb Send", 0, 127, AProperty::kLevelUnits, IntToString,
                                                  &ASample::VerbSend, &ASample::SetVerbSend, true);
    const ASamplePropertyHandler sRecordConfigurationHandler("Rec Config", 0, 1, AProperty::kStepUnits,
                                                             RecordConfigurationFormatter,
                                                             &ASample::RecordConfiguration,
                                                             &ASample::SetRecordConfiguration, true);

    const AConstIntSampleProperty sZero("*Zero*", 0);
    // Reads TrimEnd without a setter, giving the start point its upper bound. The 23000 maximum
    // applies only when no sample is given, since frame handlers otherwise take TotalFrames.
    const ASamplePointProperty sUpperBoundEndPoint("*Upper Bound*", 0, 23000, AProperty::kSampleFrameUnits,
                                                   IntToString, &ASample::TrimEnd, nullptr, false, nullptr, false,
                                                   nullptr, false, true);
    const ASamplePointProperty sSampleTotalFramesHandler("*Total Frames*", 0, 23000, AProperty::kSampleFrameUnits,
                                                         IntToString, &ASample::TotalFrames, nullptr, false, nullptr,
                                                         false, nullptr, false, true);

    // The start point stays at 0 or above and at most TrimEnd - 1.
    const ASamplePointProperty sStartPointHandler("Start Point", 0, 23000, AProperty::kSampleFrameUnits, IntToString,
                                                  &ASample::TrimStart, &ASample::SetTrimStart, true, &sZero, true,
                                                  &sUpperBoundEndPoint, false, true);
    // The end point stays at TrimStart + 1 or above and at most TotalFrames, since only its upper
    // bound is inclusive.
    const ASamplePointProperty sEndPointHandler("End Point", 0, 23000, AProperty::kSampleFrameUnits, IntToString,
                                                &ASample::TrimEnd, &ASample::SetTrimEnd, true, &sStartPointHandler,
                                                false, &sSampleTotalFramesHandler, true, true);
    // A point handler with no bounds and no frame maximum. Its percentage steps are fractions of
    // the whole 100 range, truncated: -40 with 0.05 gives -35.
    const ASamplePointProperty sAutoTrimLevelHandler("Auto Trim", -100, 0, AProperty::kDecibelUnits, DBToString,
                                                     &ASample::AutoTrimLevel, &ASample::SetAutoTrimLevel, true,
                                                     nullptr, false, nullptr, false, false);
    const ASamplePropertyHandler sViewModeHandler("View", 0, 1, AProperty::kStepUnits, SampleViewModeFormatter,
                                                  &ASample::ViewMode, &ASample::SetViewMode, true);

    // The counts in the header must match these lists; any entry left out would be initialised to
    // a null pointer.
    const ASamplePropertyHandler* const sPropertyHandlers[kNumHandlers] = {
        &sInputGainHandler, &sSamplingBitDepthHandler, &sFreakSendHandler,
        &sDelaySendHandler, &sVerbSendHandler,         &sRecordConfigurationHandler};
    const ASamplePropertyHandler* const sTrimPropertyHandlers[kNumTrimHandlers] = {
        &sStartPointHandler, &sEndPointHandler, &sAutoTrimLevelHandler, &sViewModeHandler};
}
