// A track's mix strip: defaults and limits, the second filter parameter's name, what it stores
// unchecked, the index check, and what it does to an engine note.

#include "engine/model/Note.h"
#include "base/errors/AImplementationException.h"
#include "firmware/modes/model/pattern/AMixx.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

TEST(AMixx, ANewStripHoldsTheDefaultsAndTheLimitsAreFixed)
{
    // FilterParam returns a pair of a name and a value.
    const AMixx strip;
    EXPECT_EQ(100, strip.Level());
    EXPECT_EQ(0, strip.Pan());
    EXPECT_EQ(100, strip.FreakSend());
    EXPECT_EQ(100, strip.DelaySend());
    EXPECT_EQ(100, strip.VerbSend());
    EXPECT_EQ(0, strip.FilterMode());
    EXPECT_EQ(std::make_pair(std::string("Freq"), 63), strip.FilterParam(0));
    EXPECT_EQ(std::make_pair(std::string("Q"), 63), strip.FilterParam(1));
    // Each row pairs a limit accessor with the value it is expected to return.
    const int limits[][2] = {{AMixx::MinLevel(), 0},         {AMixx::MaxLevel(), 127},
                             {AMixx::MinPan(), -70},         {AMixx::MaxPan(), 70},
                             {AMixx::MinSend(), 0},          {AMixx::MaxSend(), 127},
                             {AMixx::DefaultSend(), 100},    {AMixx::MinFilterMode(), 0},
                             {AMixx::MaxFilterMode(), 7},    {AMixx::MinFilterParamValue(), 0},
                             {AMixx::MaxFilterParamValue(), 127}};
    for (const auto& limit : limits)
        EXPECT_EQ(limit[1], limit[0]);
}

TEST(AMixx, TheFilterModeNamesTheSecondParameter)
{
    // The steps run in order on one strip. Modes 0, 9 and -1 each report the same name as the step
    // before them, while a new strip with mode 0 says "Q". Here those modes show the name set
    // last. Every mode value, 9 and -1 included, is stored as given.
    const struct
    {
        int mode;
        const char* name;
    } steps[] = {{6, "Gain"}, {0, "Gain"}, {2, "Q"}, {9, "Q"}, {5, "Gain"}, {-1, "Gain"}, {4, "Q"}, {7, "Gain"}, {1, "Q"}};
    AMixx strip;
    for (const auto& step : steps)
    {
        strip.SetFilterMode(step.mode);
        EXPECT_EQ(step.mode, strip.FilterMode());
        EXPECT_EQ(step.name, strip.FilterParam(1).first) << step.mode;
        EXPECT_EQ("Freq", strip.FilterParam(0).first);
    }
}

TEST(AMixx, ValuesAreStoredUncheckedAndNormalisedByTheirLimits)
{
    AMixx strip;
    // The expected values match value / 127 for level, sends and filter parameters, and (value +
    // 70) / 140 for pan. For example, a pan of 0 gives 70 / 140 = 0.5. Out-of-range inputs such as
    // 300 or -5 pass straight through.
    const struct
    {
        const char* what;
        std::function<void(int)> set;
        std::function<float()> normalised;
        int value;
        float expected;
    } rows[] = {
        {"level 300", [&](int v) { strip.SetLevel(v); }, [&] { return strip.NormalizedLevel(); }, 300, 300.0f / 127},
        {"level -5", [&](int v) { strip.SetLevel(v); }, [&] { return strip.NormalizedLevel(); }, -5, -5.0f / 127},
        {"pan left", [&](int v) { strip.SetPan(v); }, [&] { return strip.NormalizedPan(); }, -70, 0.0f},
        {"pan centre", [&](int v) { strip.SetPan(v); }, [&] { return strip.NormalizedPan(); }, 0, 0.5f},
        {"pan right", [&](int v) { strip.SetPan(v); }, [&] { return strip.NormalizedPan(); }, 70, 1.0f},
        {"freak", [&](int v) { strip.SetFreakSend(v); }, [&] { return strip.NormalizedFreakSend(); }, 127, 1.0f},
        {"delay", [&](int v) { strip.SetDelaySend(v); }, [&] { return strip.NormalizedDelaySend(); }, -127, -1.0f},
        {"verb", [&](int v) { strip.SetVerbSend(v); }, [&] { return strip.NormalizedVerbSend(); }, 64, 64.0f / 127},
        {"param 0", [&](int v) { strip.SetFilterParamValue(0, v); },
         [&] { return strip.NormalizedFilterParam(0).second; }, 127, 1.0f},
        {"param 1", [&](int v) { strip.SetFilterParamValue(1, v); },
         [&] { return strip.NormalizedFilterParam(1).second; }, 200, 200.0f / 127},
    };
    for (const auto& row : rows)
    {
        row.set(row.value);
        EXPECT_FLOAT_EQ(row.expected, row.normalised()) << row.what;
    }
    // The level holds -5, the last value set, and is not clamped.
    EXPECT_EQ(-5, strip.Level());
    EXPECT_EQ(200, strip.FilterParam(1).second);
    EXPECT_EQ("Q", strip.NormalizedFilterParam(1).first);
}

TEST(AMixx, AFilterParameterIndexOtherThanZeroOrOneThrowsAndChangesNothing)
{
    AMixx strip;
    // Indexes 2, -1 and 3 are passed to each of the three accessors that take one.
    const std::function<void()> calls[] = {
        [&] { strip.FilterParam(2); },
        [&] { strip.FilterParam(-1); },
        [&] { strip.SetFilterParamValue(2, 5); },
        [&] { strip.NormalizedFilterParam(3); },
    };
    for (const auto& call : calls)
    {
        try
        {
            call();
            // Reached only when the call returned without throwing.
            ADD_FAILURE() << "no exception";
        }
        catch (const AImplementationException& e)
        {
            EXPECT_NE(nullptr, std::strstr(e.what(), "]: AMixx: Illegal filter param index. Must be 0 or 1"));
        }
    }
    // Both parameters still hold 63, so the failed SetFilterParamValue(2, 5) touched neither.
    EXPECT_EQ(63, strip.FilterParam(0).second);
    EXPECT_EQ(63, strip.FilterParam(1).second);
}

TEST(AMixx, ACopyTakesTheParameterNamesToo)
{
    AMixx shelf;
    shelf.SetFilterMode(5);
    shelf.SetFilterParamValue(1, 12);
    shelf.SetLevel(3);
    AMixx copy;
    // Assignment and copy construction both carry the name "Gain" set by mode 5, as well as the
    // values.
    copy = shelf;
    EXPECT_EQ("Gain", copy.FilterParam(1).first);
    EXPECT_EQ(12, copy.FilterParam(1).second);
    EXPECT_EQ(3, copy.Level());
    const AMixx constructed(shelf);
    EXPECT_EQ("Gain", constructed.FilterParam(1).first);
}

TEST(AMixx, TheStripShapesANote)
{
    // The note starts at velocity 1.0 with 0.5 on each side. Velocity becomes level / 127. The
    // sides match the right scaled by the normalised pan and the left by one minus it: at centre,
    // 0.5 × 0.5 = 0.25.
    const struct
    {
        const char* what;
        int level;
        int pan;
        float velocity;
        float right;
        float left;
    } rows[] = {
        {"default", 100, 0, 100.0f / 127, 0.25f, 0.25f},
        {"hard right", 127, 70, 1.0f, 0.5f, 0.0f},
        {"hard left", 0, -70, 0.0f, 0.0f, 0.5f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        AMixx strip;
        strip.SetLevel(row.level);
        strip.SetPan(row.pan);
        strip.SetVerbSend(0);
        boost::shared_ptr<D2Urod::Note> note = boost::make_shared<D2Urod::Note>();
        note->set_velocity(1.0f);
        note->set_pan_l(0.5f);
        note->set_pan_r(0.5f);
        strip.ApplyToNote(note);
        EXPECT_FLOAT_EQ(row.velocity, note->get_velocity());
        EXPECT_FLOAT_EQ(row.right, note->get_pan_r());
        EXPECT_FLOAT_EQ(row.left, note->get_pan_l());
        // Only the verb send is set to 0, and only TrackEffectSend(0) reads 0. The other two keep
        // the default 100 / 127.
        EXPECT_FLOAT_EQ(100.0f / 127, note->TrackEffectSend(2));
        EXPECT_FLOAT_EQ(100.0f / 127, note->TrackEffectSend(1));
        EXPECT_FLOAT_EQ(0.0f, note->TrackEffectSend(0));
    }
}
