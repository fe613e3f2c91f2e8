/*
 * Checks the sample property handler tables and the handlers themselves against a 1000-frame mono
 * ramp made afresh for each test. The tests cover lookup by exact name, formatted text, limited
 * steps, and the rules that keep trim points in order. Handlers change the sample through
 * CallSetter and SetValue, and read it back through Value, FormattedValue and MaximumFor. The
 * bit-depth handler also reaches into the installed system settings.
 */
#include "SampleTestSupport.h"

#include "firmware/modes/sample/properties/SampleProperties.h"
#include "firmware/modes/system/ASystemSettings.h"

using namespace SampleTest;
using namespace SampleProperties;

class SamplePropertyHandlers : public SampleFixture
{
protected:
    void SetUp() override
    {
        SampleFixture::SetUp();
        // Each test gets a new sample, so trims and sends set in one test don't carry over.
        fSample.reset(new ASample(Wav("samples/Ramp.wav", Ramp(1000, 1), 1)));
    }
    void TearDown() override
    {
        // The sample is released before the base fixture tears down.
        fSample.reset();
        SampleFixture::TearDown();
    }
    std::unique_ptr<ASample> fSample;
};

TEST_F(SamplePropertyHandlers, TablesAreFoundByExactName)
{
    // The main table holds six properties and the trim table four.
    EXPECT_EQ(6, ASample::PropertiesSize());
    EXPECT_EQ(4, ASample::TrimPropertiesSize());
    EXPECT_EQ(ASample::TrimPropertiesBegin(), ASample::TrimPropertyNamed("Start Point"));
    // Start Point is found only in the trim table; the main table returns its end.
    EXPECT_EQ(ASample::PropertiesEnd(), ASample::PropertyNamed("Start Point"));
    // Names must match exactly, including case.
    EXPECT_EQ(ASample::PropertiesEnd(), ASample::PropertyNamed("inp. gain"));
    const char* names[] = {"Inp. Gain", "Bit Depth", "Freak Send", "Delay Send", "Verb Send", "Rec Config"};
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(names[i], ASample::PropertiesBegin()[i]->Name());
}

TEST_F(SamplePropertyHandlers, FormattedValues)
{
    struct Case
    {
        const ASamplePropertyHandler* handler;
        int value;
        const char* text;
    };
    // An input gain of -60 shows as "-inf.". Bit depth value 1 shows as "16" and 0 as "24".
    const Case cases[] = {{&sInputGainHandler, -60, "-inf."}, {&sInputGainHandler, 0, "0 dB"},
                          {&sInputGainHandler, 18, "+18 dB"}, {&sAutoTrimLevelHandler, -100, "-100 dB"},
                          {&sSamplingBitDepthHandler, 1, "16"}, {&sSamplingBitDepthHandler, 0, "24"},
                          {&sRecordConfigurationHandler, 1, "Mono"}, {&sViewModeHandler, 1, "Preview"},
                          {&sFreakSendHandler, 64, "64"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.handler->Name()) + " " + std::to_string(c.value));
        c.handler->CallSetter(fSample.get(), c.value);
        EXPECT_EQ(c.text, c.handler->FormattedValue(fSample.get()));
    }
    // With no sample, the handler shows "-".
    EXPECT_EQ("-", sFreakSendHandler.FormattedValue(nullptr));
}

TEST_F(SamplePropertyHandlers, StepsStayInTheirRanges)
{
    sInputGainHandler.CallSetter(fSample.get(), 10);
    // A coarse step of 100 from 10 stops at the upper limit of 18.
    sInputGainHandler.SetValue(fSample.get(), true, 100.0f);
    EXPECT_EQ(18, sInputGainHandler.Value(fSample.get()));

    fSample->SetFreakSend(10);
    sFreakSendHandler.SetValue(fSample.get(), false, 0.001f); // smaller than one unit: still one
    EXPECT_EQ(11, fSample->FreakSend());

    ASystemSettings::Installed()->SetSamplingBitDepth(16);
    sSamplingBitDepthHandler.SetValue(fSample.get(), true, 1.0f);
    // The handler's value is an index, so a step up from 16 bits reads back as 1.
    EXPECT_EQ(1, fSample->SamplingBitDepth());
    sSamplingBitDepthHandler.SetValue(fSample.get(), true, -1.0f);
    // A step down leaves 24 bits in the system settings.
    EXPECT_EQ(24, ASystemSettings::Installed()->SamplingBitDepth());
}

TEST_F(SamplePropertyHandlers, TrimPointsStayApartAndInsideTheSample)
{
    struct Case
    {
        const char* what;
        const ASamplePointProperty* handler;
        int start, end;
        float fraction;
        int expectedStart, expectedEnd;
    };
    // Fractions are of the sample's 1000 frames. Start +0.1 moves 100 to 200. Start +0.9 would
    // reach 1000 but stops at 499, one below the end, and start -0.5 stops at 0. End -0.9 stops at
    // 101, one above the start, and end +0.9 stops at 1000.
    const Case cases[] = {
        {"start onto the end", &sStartPointHandler, 100, 500, 0.9f, 499, 500},
        {"start below zero", &sStartPointHandler, 100, 500, -0.5f, 0, 500},
        {"end onto the start", &sEndPointHandler, 100, 500, -0.9f, 100, 101},
        {"end past the total", &sEndPointHandler, 100, 500, 0.9f, 100, 1000},
        {"start by a tenth", &sStartPointHandler, 100, 500, 0.1f, 200, 500},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Start goes to 0 before the new end is set, so the previous case's start can't hold the
        // end back. The start is set after the end.
        fSample->SetTrimStart(0);
        fSample->SetTrimEnd(c.end);
        fSample->SetTrimStart(c.start);
        c.handler->SetValue(fSample.get(), false, c.fraction);
        EXPECT_EQ(c.expectedStart, fSample->TrimStart());
        EXPECT_EQ(c.expectedEnd, fSample->TrimEnd());
    }
}

TEST_F(SamplePropertyHandlers, EachSampleKeepsItsOwnTrimMaximum)
{
    ASample other(Wav("samples/Long.wav", Ramp(5000, 1), 1));
    // Each sample's trim maximum is its own frame count: 1000 here and 5000 for the other.
    EXPECT_EQ(1000, sEndPointHandler.MaximumFor(fSample.get()));
    EXPECT_EQ(5000, sEndPointHandler.MaximumFor(&other));
    fSample->SetTrimEnd(500);
    // The step stops at this sample's 1000 frames, not at the other sample's 5000.
    sEndPointHandler.SetValue(fSample.get(), true, 10000.0f);
    EXPECT_EQ(1000, fSample->TrimEnd());
}
