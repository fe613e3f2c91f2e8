// The devices of each direction and opening one by the name the settings keep, over the
// in-memory MIDI system.

#include "InMemoryMidiSystem.h"

#include "firmware/midi/AMidiDevices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Three in-memory devices cover each case a direction can meet: input only, output only, and both
// ways. Their ids are kept so the results of Find and OpenNamed can be compared against them.
class MidiDevicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fKeys = fMidi.AddDevice("Keys", true, false);
        fSynth = fMidi.AddDevice("Synth", false, true);
        fHub = fMidi.AddDevice("Hub", true, true);
    }
    // Collects the names of the devices that List gives for one direction, in listed order, so a
    // whole list can be checked in one expectation.
    static std::vector<std::string> Names(AMidiDevices::Direction direction)
    {
        std::vector<std::string> names;
        for (const PmDeviceInfo* info : AMidiDevices::List(direction))
            names.push_back(info->name);
        return names;
    }
    InMemoryMidiSystem fMidi;
    int fKeys = -1;
    int fSynth = -1;
    int fHub = -1;
};
}

TEST_F(MidiDevicesTest, EachDirectionListsAndFindsOnlyItsOwnDevices)
{
    EXPECT_EQ((std::vector<std::string>{"Keys", "Hub"}), Names(AMidiDevices::kInputs));
    EXPECT_EQ((std::vector<std::string>{"Synth", "Hub"}), Names(AMidiDevices::kOutputs));
    // Lookup is by exact name within one direction. A device of the other direction, a name
    // differing only in case ("hub") and the empty name all give -1, while the two-way device is
    // found from both sides.
    const struct
    {
        AMidiDevices::Direction direction;
        const char* name;
        int found;
    } cases[] = {{AMidiDevices::kInputs, "Keys", fKeys},   {AMidiDevices::kInputs, "Synth", -1},
                 {AMidiDevices::kOutputs, "Synth", fSynth}, {AMidiDevices::kOutputs, "Keys", -1},
                 {AMidiDevices::kInputs, "Hub", fHub},     {AMidiDevices::kOutputs, "Hub", fHub},
                 {AMidiDevices::kInputs, "hub", -1},       {AMidiDevices::kOutputs, "", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.found, AMidiDevices::Find(c.direction, c.name)) << c.name;
}

TEST_F(MidiDevicesTest, ANameOpensNothingTheDefaultOrTheNamedDevice)
{
    // The callbacks return 7 and 5, so the answer shows which path OpenNamed took. "none" answers
    // 1 and calls neither callback. "default" returns the default callback's 7. A known name hands
    // its id to the open callback and returns 5. "Synth" has no input side, so it gives -1 and the
    // warning.
    const struct
    {
        const char* name;
        int answer;
        int defaults;
        int opened;
        bool warned;
    } cases[] = {{"none", 1, 0, -1, false},
                 {"default", 7, 1, -1, false},
                 {"Hub", 5, 0, fHub, false},
                 {"Synth", -1, 0, -1, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        int defaults = 0;
        int opened = -1;
        // The warning must be the exact line built from the label and the quoted name, so standard
        // output is captured around each call.
        testing::internal::CaptureStdout();
        const int answer = AMidiDevices::OpenNamed(
            AMidiDevices::kInputs, c.name, "midi test device",
            [&] {
                ++defaults;
                return 7;
            },
            [&](PmDeviceID device) {
                opened = device;
                return 5;
            });
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.answer, answer);
        EXPECT_EQ(c.defaults, defaults);
        EXPECT_EQ(c.opened, opened);
        EXPECT_EQ(c.warned, out == "Warning: midi test device \"" + std::string(c.name) + "\" unavailable.\n");
    }
}
