// The bytes the pattern writer produces, compared with files written by an earlier writer: a
// faster writer must not change one byte of a pattern file or of the embedded pattern state.

#include "PatternFilesFixture.h"

#include "engine/core/facade/Core.h"
#include "engine/model/InstrumentList.h"
#include "base/xml/XmlFile.h"
#include "firmware/core/firmware/AFirmware.h"
#include "firmware/modes/model/kit/ADrumkit.h"
#include "firmware/modes/model/pattern/file/APatternFile.h"
#include "firmware/modes/model/pattern/APattern.h"
#include "firmware/modes/system/ASystemSettings.h"
#include "firmware/storage/AHardwareFileManager.h"
#include "platform/PlatformPaths.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace
{
// Fixture that writes patterns into the user filesystem and checks each written byte against a
// stored fixture file of the same name.
class PatternFileBytesTest : public PatternFilesFixture
{
protected:

    // A handle on the path inside the fixture's user filesystem, so saves land in the test's own
    // store.
    AHardwareFile UserFile(const std::string& path) const
    {
        return AHardwareFile(path, fManager->GetUserFilesystem());
    }
    // Compares the bytes with the fixture of that name; on a difference the bytes written are
    // kept as "written-<name>" in the test's temporary folder for a look.
    void ExpectFixture(const std::string& name, const std::string& bytes)
    {
        // TANDOR_TEST_SOURCE_DIR is a compile-time define, so fixtures are read from the source
        // tree, not from the build folder.
        const std::string fixture = std::string(TANDOR_TEST_SOURCE_DIR) + "/fixtures/" + name;
        const std::string expected = ReadText(fixture);
        // Equal bytes pass at once and keep nothing on disk.
        if (expected == bytes)
            return;
        const std::string kept = testing::TempDir() + "written-" + name;
        // Written in binary mode so no line-ending translation alters the kept copy; it holds
        // exactly the bytes that were compared.
        std::ofstream(kept, std::ios::binary) << bytes;
        // Index of the first differing byte; if one string is a prefix of the other it stops at
        // the shorter length, e.g. expected "abc" and written "abx" give 2, while "ab" against
        // "abc" gives 2 as well.
        size_t at = 0;
        while (at < expected.size() && at < bytes.size() && expected[at] == bytes[at])
            ++at;
        ADD_FAILURE() << name << ": " << bytes.size() << " bytes written, " << expected.size()
                      << " expected; first difference at byte " << at << "; written kept as " << kept;
    }
};

// Pattern-wide settings, all away from a fresh pattern's values; the tempo of 133.3333 has more
// digits than a short float text keeps.
void Settings(APattern& pattern)
{
    pattern.SetTempo(133.3333f, false);
    pattern.SetPpq(480);
    pattern.SetDubMode(0, false);
    pattern.SetSwing(35, false);
    pattern.SetTimeSignature(6, false);
    pattern.SetPreRoll(2, false);
    pattern.SetClickVolume(90, false);
    pattern.SetMetronomeMode(0, 2, false);
    pattern.SetStepDivision(0, 6, false);
}

void Strips(APattern& pattern)
{
    // Each track gets values taken from its index, e.g. track 2: bar length 3, quantization 2, not
    // external, level 12, pan -6, filter mode 2, params 22 and 42.
    for (int t = 0; t < APattern::kNumTracks; ++t)
    {
        ATrack& track = pattern.Track(t);
        track.SetBarLength(1 + t);
        track.SetQuantization(static_cast<QuantizeIndex>(t % 9));
        track.SetExternal(t % 3 == 0);
        pattern.SetMixxLevel(t, 10 + t, false);
        pattern.SetMixxPan(t, t - 8, false);
        pattern.SetMixxFreakSend(t, 1, false);
        pattern.SetMixxDelaySend(t, 2, false);
        pattern.SetMixxVerbSend(t, 3, false);
        pattern.SetMixxFilterMode(t, t % 8, false);
        pattern.SetMixxFilterParamOneValue(t, 20 + t, false);
        pattern.SetMixxFilterParamTwoValue(t, 40 + t, false);
    }
}

// Notes with and without durations, odd velocities and offsets, controller values of every
// float form the writer has.
void Events(APattern& pattern, int tracks, int bars)
{
    const float velocities[] = {0.787402f, 1.0f, 1e-05f, 0.5f, 127.0f, 1234567.0f, 0.3333333f};
    const float values[] = {-1.5f, 0.0f, 0.25f, 1e-07f, -0.0001f, 98765.4f, 2.0f / 3.0f};
    for (int t = 0; t < tracks; ++t)
    {
        ATrack& track = pattern.Track(t);
        int step = 0;
        // Track t has an event every 24 + 7t ticks over bars * 384 ticks (track 0 every 24, track
        // 1 every 31), and its notes run from 36 to 75.
        for (int32_t tick = 0; tick < bars * 384; tick += 24 + 7 * t, ++step)
        {
            const uint32_t note = 36 + static_cast<uint32_t>((t + step) % 40);
            // Steps 0, 4, 8 and so on pass 11 as the last constructor argument and get no separate
            // off event; the other steps get an off event 5 to 13 ticks later.
            ANoteEvent on(note, velocities[step % 7], tick, -1, 0, step % 4 == 0 ? 11 : -1);
            // Offsets cycle 0, -1, -2, 0, -4, 0 for steps 0 to 5: steps divisible by 3 get 0, the
            // rest get minus step % 5.
            on.SetOffset(step % 3 == 0 ? 0 : -(step % 5));
            track.AddNoteEvent(on, false);
            if (step % 4 != 0)
            {
                ANoteEvent off(note, 0.0f, tick + 5 + step % 9, -1, 0, -1);
                track.AddNoteEvent(off, false);
            }
            // One control event a tick after each note, with controllers 0 to 2 and the seven
            // listed values in turn.
            AControlEvent control(static_cast<uint32_t>(step % 3), values[step % 7], tick + 1);
            track.AddControlEvent(control, false);
        }
    }
}

TEST_F(PatternFileBytesTest, PatternFilesAreWrittenAsBefore)
{
    const struct
    {
        const char* fixture;
        bool writable;
        std::function<void(APattern&)> make;
    } cases[] = {
        {"empty.tnpt", true, [](APattern&) {}},
        {"every-value.tnpt", false,
         [this](APattern& p) {
             Settings(p);
             Strips(p);
             Events(p, 4, 1);
             p.Track(0).SetKit(FactoryFile("drumkits/Acoustic Studio.tndk"));
             // Quotes, an ampersand and angle brackets in a kit path test how the writer escapes
             // them.
             p.Track(3).SetKit(UserFile("drumkits/Mine & \"yours\" <b> 'x'.tndk"));
             // Non-ASCII bytes and a doubled space in a folder path.
             p.Track(15).SetKit(UserFile("drumkits/Sub folder/Caf\xC3\xA9  two spaces.tndk"));
         }},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.fixture);
        APattern pattern(UserFile(std::string("patterns/") + item.fixture));
        item.make(pattern);
        ASSERT_TRUE(pattern.Save(item.writable));
        // The file is read back from the pattern's own path, so the check covers what Save really
        // put on disk.
        ExpectFixture(item.fixture, ReadText(pattern.Path().GetAbsolutePathWithoutCreating()));
    }
}

TEST_F(PatternFileBytesTest, TheEmbeddedStateIsWrittenAsBefore)
{
    APattern pattern;
    Settings(pattern);
    Strips(pattern);
    Events(pattern, 2, 1);
    ADrumkit* kit = NewKit(FactoryFile("drumkits/Acoustic Studio.tndk"));
    pattern.AssignKitToTrack(kit, 0);
    pattern.AssignKitToTrack(kit, 5);
    // The test drops its own reference once both tracks hold the kit; after this the kit is
    // reached only through the pattern.
    kit->ReleaseRef();

    TiXmlDocument document;
    TiXmlElement mode("PatternMode");
    TiXmlElement state(APatternFile::RootNodeName());
    state.SetAttribute("path", "patterns/Embedded.tnpt");
    state.SetAttribute("filesystem", "User");
    APatternFile::WriteState(&pattern, state);
    mode.InsertEndChild(state);
    document.InsertEndChild(mode);
    // fRoot is a filesystem path; the / result converts to the string that XmlFile::Save and
    // ReadText take.
    const std::string path = fRoot / "state.xml";
    std::string error;
    ASSERT_TRUE(XmlFile::Save(path, document, error)) << error;
    ExpectFixture("state.xml", ReadText(path));
}
}
