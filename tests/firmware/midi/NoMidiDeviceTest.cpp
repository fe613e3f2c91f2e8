// MIDI on PortMidi itself, as the program runs it, on a machine that may have no MIDI device
// at all: names that are not there fail with the warnings, nothing hangs or crashes.

#include "EngineFixture.h"

#include "engine/core/facade/Core.h"
#include "firmware/midi/AMidiInput.h"
#include "firmware/midi/AMidiOutput.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class NoMidiDeviceTest : public EngineTest::HostDrivenEngine
{
};

TEST_F(NoMidiDeviceTest, MissingDevicesAreReportedAsFailures)
{
    testing::internal::CaptureStdout();
    {
        AMidiInput input;
        AMidiOutput output;
        for (const PmDeviceInfo* device : input.GetDeviceList())
            EXPECT_EQ(device->input, 1);
        for (const PmDeviceInfo* device : output.GetDeviceList())
            EXPECT_EQ(device->output, 1);
        EXPECT_EQ(input.Open("none"), 1);
        EXPECT_EQ(output.Open("none"), 1);
        EXPECT_EQ(input.Open("Tandor Test Device That Is Not There"), -1);
        EXPECT_EQ(output.Open("Tandor Test Device That Is Not There"), -1);
        EXPECT_EQ(input.OpenCount(), 0);
        output.SendNoteOnEvent(60, 100, 0, 0);
        output.Flush();
        input.ReadEvents();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Warning: selected midi input device \"Tandor Test Device That Is Not There\" unavailable.\n"),
              std::string::npos);
    EXPECT_NE(out.find("Warning: midi output device \"Tandor Test Device That Is Not There\" unavailable.\n"),
              std::string::npos);
}
}
