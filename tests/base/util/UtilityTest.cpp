/*
 * Exercises the free functions in Utility with table-driven cases: gain and pitch conversions,
 * clamping of doubles and sums to int, byte-to-sample and sample-to-time arithmetic, decibel text,
 * version parsing and ordering, string case and replacement helpers, and the Delete functor. Each
 * table row is traced with SCOPED_TRACE so a failure names its input. Before each test, the
 * ReadDirectoryTest fixture builds a small tree with a hidden file and two symbolic links. Its
 * List helper sorts what ReadDirectory writes, so the checks do not depend on directory order.
 */
#include "base/util/Utility.h"

#include "TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

TEST(UtilityTest, GainConversions)
{
    struct Case { int decibels; float gain; };
    // Gain is 10^(dB/20): -6 dB gives about 0.501187 and -120 dB gives 1e-6. The tolerance scales
    // with the gain, so tiny values are checked as tightly as large ones.
    const Case cases[] = {{0, 1.0f}, {-20, 0.1f}, {20, 10.0f}, {-6, 0.501187f}, {-120, 1e-6f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.decibels);
        EXPECT_NEAR(Utility::DecibelsToLinearGain(c.decibels), c.gain, c.gain * 1e-5f);
    }
    EXPECT_FLOAT_EQ(Utility::LinearGainToDecibels(1.0), 0.0f);
    // The inverse is 20·log10(gain): 0.5 gives about -6.0206, and zero gives negative infinity.
    EXPECT_NEAR(Utility::LinearGainToDecibels(0.5), -6.0206f, 1e-3f);
    EXPECT_TRUE(std::isinf(Utility::LinearGainToDecibels(0.0)));
    EXPECT_LT(Utility::LinearGainToDecibels(0.0), 0.0f);
}

TEST(UtilityTest, SemitonesToLinearPitchRatio)
{
    struct Case { float semitones; float ratio; };
    // The ratio is 2^(semitones/12): 12 doubles it, and 6 gives the square root of 2.
    const Case cases[] = {{0.0f, 1.0f}, {12.0f, 2.0f}, {-12.0f, 0.5f}, {6.0f, 1.4142135f},
                          {-6.0f, 0.70710678f}, {7.0f, 1.4983071f}, {24.0f, 4.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.semitones);
        EXPECT_NEAR(Utility::SemitonesToLinearPitchRatio(c.semitones), c.ratio, 1e-6f);
    }
    EXPECT_TRUE(std::isnan(Utility::SemitonesToLinearPitchRatio(std::nanf(""))));
}

TEST(UtilityTest, SaturatedConversionsHoldToIntRange)
{
    const int top = std::numeric_limits<int>::max();
    const int bottom = std::numeric_limits<int>::min();
    struct Case { double value; int expected; };
    // Fractions are cut toward zero, and values past either int end, infinities included, clamp to
    // that end. NaN gives 0, and 2147483646 must pass unclamped.
    const Case cases[] = {{0.0, 0}, {2.9, 2}, {-2.9, -2}, {2.2e9, top}, {2147483646.0, 2147483646}, {-3.0e9, bottom}, {1.0e300, top},
                          {std::numeric_limits<double>::infinity(), top},
                          {-std::numeric_limits<double>::infinity(), bottom},
                          {std::nan(""), 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Utility::SaturatedInt(c.value), c.expected);
    }
    EXPECT_EQ(Utility::SaturatedSum(5, -7), -2);
    EXPECT_EQ(Utility::SaturatedSum(top, 1), top);
    EXPECT_EQ(Utility::SaturatedSum(bottom, -1), bottom);
    // -1 plus the largest long long must still clamp to the int top, so operands wider than int
    // are accepted and only the sum is clamped.
    EXPECT_EQ(Utility::SaturatedSum(-1, std::numeric_limits<long long>::max()), top);
    EXPECT_EQ(Utility::SaturatedSum(1, std::numeric_limits<long long>::min()), bottom);
}

TEST(UtilityTest, BytesToSamples)
{
    struct Case { int bytes, channels, bits, samples; };
    // Samples are bytes divided by channels times whole bytes per sample. 101 / (2 × 2) truncates
    // to 25, 300 / (2 × 3) is 50, and 2^30 / (2 × 4) is 2^27, although 2^30 bytes counted in bits
    // exceed 32 bits. Zero channels, or under 8 bits per sample, give 0.
    const Case cases[] = {
        {1073741824, 2, 32, 134217728},
        {100, 1, 16, 50},
        {101, 2, 16, 25},
        {300, 2, 24, 50},
        {100, 0, 16, 0},   // no channels
        {100, 2, 4, 0},    // less than a byte per sample
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Utility::BytesToSamples(c.bytes, c.channels, c.bits), c.samples);
    }
}

TEST(UtilityTest, IsNan)
{
    EXPECT_TRUE(Utility::IsNan(std::nanf("")));
    EXPECT_FALSE(Utility::IsNan(0.0f));
    EXPECT_FALSE(Utility::IsNan(std::numeric_limits<float>::infinity()));
}

TEST(UtilityTest, SamplesToTime)
{
    struct Case { int samples, rate; const char* text; };
    // Text is hours:minutes:seconds with two decimals and no padding: 7451 samples at 2 Hz are
    // 3725.5 s, or 1 h 2 min 5.5 s. A rate of zero or below gives zero time.
    const Case cases[] = {
        {44100, 44100, "0:0:1.00"},
        {0, 44100, "0:0:0.00"},
        {75 * 44100, 44100, "0:1:15.00"},
        {7451, 2, "1:2:5.50"},
        {60 * 48000, 48000, "0:1:0.00"},
        {3600, 1, "1:0:0.00"},
        {std::numeric_limits<int>::max(), 1, "596523:14:8.00"},  // large counts end
        {44100, 0, "0:0:0.00"},
        {44100, -1, "0:0:0.00"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.samples);
        EXPECT_EQ(Utility::SamplesToTime(c.samples, c.rate), c.text);
    }
}

TEST(UtilityTest, DecibelsAsText)
{
    struct Case { float decibels; bool unit; const char* text; };
    // Positive values get a plus sign and zero gets none. The flag only appends the unit. -120 and
    // below, and NaN, print -inf. either way.
    const Case cases[] = {
        {0.0f, true, "0 dB"},       {-12.5f, true, "-12.5 dB"}, {-12.5f, false, "-12.5"},
        {3.0f, true, "+3 dB"},      {3.25f, false, "+3.25"},    {-119.5f, true, "-119.5 dB"},
        {-120.0f, true, "-inf."},   {-300.0f, false, "-inf."},  {std::nanf(""), true, "-inf."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.decibels);
        EXPECT_EQ(Utility::DBToString(c.decibels, c.unit), c.text);
    }
}

TEST(UtilityTest, VersionStringParsesAsAVersion)
{
    const std::string text = Utility::VersionString();
    EXPECT_NE(text, "error");
    Utility::Version version;
    EXPECT_TRUE(Utility::ParseVersionString(text, version)) << text;
}

TEST(UtilityTest, ParseVersionString)
{
    Utility::Version version;
    // The form is major.minor.revision, a phase letter, then a build number: 1.2.3b45 gives 1, 2,
    // 3, b and 45.
    EXPECT_TRUE(Utility::ParseVersionString("1.2.3b45", version));
    EXPECT_EQ(version.major, 1u);
    EXPECT_EQ(version.minor, 2u);
    EXPECT_EQ(version.revision, 3u);
    EXPECT_EQ(version.phase, 'b');
    EXPECT_EQ(version.build, 45);

    // Whole numbers, not one character each.
    Utility::Version wide;
    EXPECT_TRUE(Utility::ParseVersionString("12.10.105f3", wide));
    EXPECT_EQ(wide.major, 12u);
    EXPECT_EQ(wide.minor, 10u);
    EXPECT_EQ(wide.revision, 105u);
    EXPECT_EQ(wide.phase, 'f');
    EXPECT_EQ(wide.build, 3);

    Utility::Version partial;
    // Two numbers suffice, with revision and build then being 0; one number or an empty string is
    // rejected.
    EXPECT_TRUE(Utility::ParseVersionString("4.5", partial));
    EXPECT_EQ(partial.major, 4u);
    EXPECT_EQ(partial.minor, 5u);
    EXPECT_EQ(partial.revision, 0);
    EXPECT_EQ(partial.build, 0);

    Utility::Version single;
    EXPECT_FALSE(Utility::ParseVersionString("7", single));
    EXPECT_FALSE(Utility::ParseVersionString("", single));
}

TEST(UtilityTest, PhaseValue)
{
    struct Case { char phase; unsigned char value; };
    // Phases rank d, a, b, f in either case; any other character, the terminator included, ranks
    // 4, above f.
    const Case cases[] = {{'d', 0}, {'D', 0}, {'a', 1}, {'A', 1}, {'b', 2}, {'B', 2},
                          {'f', 3}, {'F', 3}, {'x', 4}, {'\0', 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.phase));
        EXPECT_EQ(Utility::PhaseValue(c.phase), c.value);
    }
}

TEST(UtilityTest, VersionLessThan)
{
    struct Case { const char* a; const char* b; bool less; };
    // Fields compare as numbers, and the phase is weighed only after the revision. So b2 precedes
    // b10, 1.0.1d1 outranks 1.0.0f9, and a version with no phase ranks 4 and so follows 1.0.0f1.
    const Case cases[] = {
        {"1.0.0b2", "1.0.0b10", true},
        {"1.0.0b10", "1.0.0b2", false},
        {"1.0.0f1", "1.0.0", true},
        {"1.0.0", "1.0.0f1", false},
        {"1.0.1d1", "1.0.0f9", false},
        {"1.0.0f9", "1.0.1d1", true},
        {"1.2.3b45", "1.2.3b45", false},
        {"1.0.0d9", "1.0.0a1", true},
        {"1.0.0a9", "1.0.0b1", true},
        {"1.0.0B1", "1.0.0b2", false},  // same order, different letters
        {"0.9.9f9", "1.0.0d0", true},
        {"2.0.0", "1.9.9", false},
        {"1.9.0", "1.10.0", true},      // numbers, not characters
        {"1.10.0", "1.9.0", false},
        {"1.2.9f1", "1.2.10d1", true},
        {"9.9.9", "10.0.0", true},
        {"", "1.0.0", true},
        {"garbage", "garbage", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.a) + " < " + c.b);
        EXPECT_EQ(Utility::VersionLessThan(c.a, c.b), c.less);
    }
}

TEST(UtilityTest, CaseConversion)
{
    EXPECT_EQ(Utility::LowerCase("Kick Drum 01"), "kick drum 01");
    EXPECT_EQ(Utility::UpperCase("Kick Drum 01"), "KICK DRUM 01");
    // Only ASCII letters change case; the bytes outside ASCII are left as they are.
    const std::string high("\xC4\xE9x");
    EXPECT_EQ(Utility::UpperCase(high), std::string("\xC4\xE9X"));
    EXPECT_EQ(Utility::LowerCase(""), "");
}

TEST(UtilityTest, ReplaceAll)
{
    struct Case { const char* find; const char* replacement; const char* subject; const char* result; };
    const Case cases[] = {
        {"/", "\\/", "/a/b/", "\\/a\\/b\\/"},
        {"a", "aa", "banana", "baanaanaa"},  // the replacement is not searched again
        {"ab", "", "xabyab", "xy"},
        {"zz", "q", "abc", "abc"},
        {"", "q", "abc", "abc"},  // nothing to find
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.subject);
        std::string subject(c.subject);
        Utility::ReplaceAll(c.find, c.replacement, subject);
        EXPECT_EQ(subject, c.result);
    }
}

TEST(UtilityTest, ReplaceChars)
{
    // Each character in the set becomes the replacement's first character; the + in _+ is never
    // used. An empty set, an empty replacement or a null set changes nothing.
    EXPECT_EQ(Utility::ReplaceChars("Pitch Bend-Range x", " -", "_"), "Pitch_Bend_Range_x");
    EXPECT_EQ(Utility::ReplaceChars("a--b  c", " -", "_+"), "a__b__c");
    EXPECT_EQ(Utility::ReplaceChars("abc", "", "_"), "abc");
    EXPECT_EQ(Utility::ReplaceChars("a b", " ", ""), "a b");
    EXPECT_EQ(Utility::ReplaceChars("a b", nullptr, "_"), "a b");
}

namespace
{
    struct Counted
    {
        explicit Counted(int* counter) : fCounter(counter) {}
        ~Counted() { ++*fCounter; }
        int* fCounter;
    };
}

TEST(UtilityTest, DeleteFreesEveryPointerAndSkipsNull)
{
    int deleted = 0;
    std::vector<Counted*> objects = {new Counted(&deleted), nullptr, new Counted(&deleted)};
    // The null in the middle is skipped, so exactly the two objects are destroyed.
    std::for_each(objects.begin(), objects.end(), Utility::Delete());
    EXPECT_EQ(deleted, 2);
}

class ReadDirectoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestSupport::WriteTextFile(fFolder / "x", "x"));
        ASSERT_TRUE(TestSupport::WriteTextFile(fFolder / "y/z", "z"));
        ASSERT_TRUE(TestSupport::WriteTextFile(fFolder / "y/deeper/w", "w"));
        ASSERT_TRUE(TestSupport::WriteTextFile(fFolder / ".hidden", "h"));
        ASSERT_TRUE(TestSupport::WriteTextFile(fOutside / "outside-file", "o"));
        // A link to a folder outside, and a link back up the tree: neither is entered.
        ASSERT_EQ(symlink(fOutside.Path().c_str(), (fFolder / "link").c_str()), 0);
        // y/loop points back up to the root, so following links would never end; the expected
        // lists show both links only as names.
        ASSERT_EQ(symlink(fFolder.Path().c_str(), (fFolder / "y/loop").c_str()), 0);
    }

    // Depth 0 lists one folder, each step adds a level, and a negative depth has no limit. Prefix
    // starts every name, and sorting fixes the order.
    std::vector<std::string> List(const std::string& folder, int depth, const std::string& prefix = "")
    {
        std::vector<std::string> names;
        Utility::ReadDirectory(folder, std::back_inserter(names), depth, prefix);
        std::sort(names.begin(), names.end());
        return names;
    }

    TestSupport::TempFolder fFolder;
    TestSupport::TempFolder fOutside;
};

TEST_F(ReadDirectoryTest, DepthZeroListsOneFolder)
{
    // The . and .. entries and the hidden file are listed too.
    const std::vector<std::string> expected = {".", "..", ".hidden", "link", "x", "y"};
    EXPECT_EQ(List(fFolder.Path(), 0), expected);
}

TEST_F(ReadDirectoryTest, NegativeDepthListsTheWholeTreeWithoutFollowingLinks)
{
    const std::vector<std::string> expected = {
        ".", "..", ".hidden", "link", "x", "y", "y/.", "y/..", "y/deeper", "y/deeper/.", "y/deeper/..",
        "y/deeper/w", "y/loop", "y/z"};
    EXPECT_EQ(List(fFolder.Path(), -1), expected);
}

TEST_F(ReadDirectoryTest, DepthOneStopsBelowTheFirstLevelAndPrefixIsKept)
{
    // Entries of y appear but not those of y/deeper.
    const std::vector<std::string> expected = {
        "p/.", "p/..", "p/.hidden", "p/link", "p/x", "p/y", "p/y/.", "p/y/..", "p/y/deeper", "p/y/loop", "p/y/z"};
    EXPECT_EQ(List(fFolder.Path(), 1, "p/"), expected);
}

TEST_F(ReadDirectoryTest, UnreadablePathsWriteNothing)
{
    // A missing path, a regular file and a path through the link into a file all give an empty
    // list.
    EXPECT_TRUE(List(fFolder / "missing", -1).empty());
    EXPECT_TRUE(List(fFolder / "x", -1).empty());
    EXPECT_TRUE(List(fFolder / "link/outside-file", -1).empty());
}

// Some file systems report no entry type; the type is then read without following links.
TEST_F(ReadDirectoryTest, UnknownEntryTypeFallsBackToLstat)
{
    struct Case { const char* name; bool directory; };
    // link, though it points to a folder, reads as a non-folder, and a name that does not exist
    // gives false.
    const Case cases[] = {{"y", true}, {"x", false}, {"link", false}, {"missing", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        dirent entry {};
        entry.d_type = DT_UNKNOWN;
        std::snprintf(entry.d_name, sizeof entry.d_name, "%s", c.name);
        EXPECT_EQ(Utility::Detail::IsDirectoryEntry(fFolder.Path(), &entry), c.directory);
    }
}
