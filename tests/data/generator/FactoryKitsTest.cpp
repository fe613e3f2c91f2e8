/*
 * Checks each factory drum kit read from the factory store against rules for its pads, sample
 * references, velocity layers, loudness, balance, hat choke groups and tom tuning. A parameterized
 * fixture loads one kit per test from the kit list, and a separate test walks every kit for tom
 * tuning. ByVelocity orders a pad's layers so that neighbours can be compared, and the wave
 * measurements come from the FactoryStore helpers.
 */
#include "FactoryStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace
{
using namespace FactoryStore;

// Every sample layer must carry exactly this store id, compared as a string.
const char* const kFactoryId = "5371E862-6854-4DE4-8D52-CA5B288FAA91";
const std::vector<std::string> kKits = {"Acoustic Studio.tndk", "Electro Circuit.tndk", "Lo-Fi Dust.tndk",
                                        "World Percussion.tndk"};

Kit LoadKit(const std::string& name)
{
    Kit kit;
    std::string error;
    // A failed read is only recorded, so the test goes on with an empty Kit, and later checks such
    // as the pad count then fail too.
    EXPECT_TRUE(ReadKit(Path() + "/drumkits/" + name, kit, error)) << error;
    return kit;
}

Wave LoadWave(const std::string& relative)
{
    Wave wave;
    EXPECT_TRUE(ReadWave(Path() + "/" + relative, wave)) << relative;
    return wave;
}

// The layers of a pad from the softest to the hardest.
std::vector<Layer> ByVelocity(std::vector<Layer> layers)
{
    // Layers are sorted by their lower bound alone, on a copy, so the pad's own order is
    // untouched; with the contiguous ranges checked below, this puts them softest first.
    std::sort(layers.begin(), layers.end(), [](const Layer& a, const Layer& b) { return a.min < b.min; });
    return layers;
}

class FactoryKit : public ::testing::TestWithParam<std::string>
{
protected:
    // Filled when each test object is constructed, so every test reads its kit afresh.
    Kit fKit = LoadKit(GetParam());
};

std::string TestName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name;
    // Keeps the alphanumeric characters before the first dot, since gtest names allow nothing
    // else; "Lo-Fi Dust.tndk" becomes "LoFiDust".
    for (char c : info.param.substr(0, info.param.find('.')))
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Factory, FactoryKit, ::testing::ValuesIn(kKits), TestName);

TEST_P(FactoryKit, HasSixteenNamedPadsOnTheFirstSixteenNotes)
{
    EXPECT_EQ(fKit.name, GetParam());
    EXPECT_FALSE(fKit.writable) << "factory kits are saved under a new name";
    ASSERT_EQ(fKit.pads.size(), 16u);
    std::set<std::string> names;
    for (std::size_t i = 0; i < fKit.pads.size(); ++i)
    {
        const Pad& pad = fKit.pads[i];
        EXPECT_EQ(pad.id, static_cast<int>(i));
        EXPECT_FALSE(pad.name.empty());
        EXPECT_TRUE(names.insert(pad.name).second) << "two pads named " << pad.name;
        EXPECT_GT(pad.volume, 0.0);
        EXPECT_LE(pad.volume, 1.0);
        EXPECT_FALSE(pad.layers.empty()) << pad.name;
    }
}

TEST_P(FactoryKit, NamesOnlyFactorySamplesThatExist)
{
    for (const Pad& pad : fKit.pads)
        for (const Layer& layer : pad.layers)
        {
            SCOPED_TRACE(pad.name + ": " + layer.path);
            EXPECT_EQ(layer.filesystemId, kFactoryId);
            // rfind from position 0 succeeds only at the start, so this is a prefix test.
            EXPECT_EQ(layer.path.rfind("samples/", 0), 0u) << "relative to the store, in its sample folder";
            EXPECT_EQ(layer.path.find(".."), std::string::npos);
            struct stat info {};
            EXPECT_EQ(stat((Path() + "/" + layer.path).c_str(), &info), 0);
            EXPECT_TRUE(S_ISREG(info.st_mode));
        }
}

TEST_P(FactoryKit, LayersCoverEveryVelocityExactlyOnce)
{
    for (const Pad& pad : fKit.pads)
    {
        SCOPED_TRACE(pad.name);
        const std::vector<Layer> layers = ByVelocity(pad.layers);
        EXPECT_EQ(layers.front().min, 0.0);
        EXPECT_EQ(layers.back().max, 1.0);
        for (std::size_t i = 0; i < layers.size(); ++i)
        {
            EXPECT_LT(layers[i].min, layers[i].max);
            if (i > 0)
            {
                // The comparison is exact, so a boundary must be stored as the same value on both
                // sides; for example, a max of 0.5 must be followed by a min of 0.5.
                EXPECT_EQ(layers[i].min, layers[i - 1].max) << "no gap and no overlap between layers";
            }
        }
    }
}

// A real drum hit harder is louder and brighter: each layer must be both, measured by the
// loudest 50 ms and by the spectral centroid of the attack.
TEST_P(FactoryKit, VelocityLayersGetLouderAndBrighter)
{
    for (const Pad& pad : fKit.pads)
    {
        const std::vector<Layer> layers = ByVelocity(pad.layers);
        for (std::size_t i = 1; i < layers.size(); ++i)
        {
            SCOPED_TRACE(pad.name + ": " + layers[i - 1].path + " -> " + layers[i].path);
            const std::vector<double> softer = LoadWave(layers[i - 1].path).Mono();
            const std::vector<double> harder = LoadWave(layers[i].path).Mono();
            // The harder layer must beat the softer one by more than 1 dB in its loudest 50 ms and
            // by more than 2% in centroid.
            EXPECT_GT(LoudestRmsDb(harder, 0.05, false), LoudestRmsDb(softer, 0.05, false) + 1.0);
            EXPECT_GT(CentroidHz(harder, 2048), CentroidHz(softer, 2048) * 1.02);
        }
    }
}

// Every pad hit hardest, through its volume and gains, sits within a few dB of the kit's
// middle by the loudness meters' weighting: no pad jumps out, none disappears.
TEST_P(FactoryKit, PadsAreBalanced)
{
    std::vector<std::pair<double, std::string>> levels;
    for (const Pad& pad : fKit.pads)
    {
        const Layer top = ByVelocity(pad.layers).back();
        // The product of the three gains is turned into dB by 20·log10; for example, a gain of 0.5
        // adds about −6.02 dB.
        const double gain = pad.volume * pad.gain * top.gain;
        levels.emplace_back(LoudestRmsDb(LoadWave(top.path).Mono(), 0.1, true) + 20.0 * std::log10(gain), pad.name);
    }
    std::vector<std::pair<double, std::string>> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    // With sixteen pads, the median is the mean of the eighth and ninth sorted levels, indices 7
    // and 8.
    const double median = (sorted[7].first + sorted[8].first) / 2.0;
    for (const auto& [level, name] : levels)
        EXPECT_NEAR(level, median, 5.0) << name;
}

TEST_P(FactoryKit, HiHatsChokeEachOther)
{
    std::set<int> groups;
    for (const Pad& pad : fKit.pads)
        if (pad.name.find("Hat") != std::string::npos)
            groups.insert(pad.muteGroup);
    // A kit with no pad whose name contains "Hat" passes without checks.
    if (groups.empty())
        return;
    EXPECT_EQ(groups.size(), 1u) << "all hats in one group";
    // A negative group number fails the test.
    EXPECT_GE(*groups.begin(), 0);
}

// Toms are tuned to notes of the equal-tempered scale, a few cents at most off, as the kit
// plays them (with the layer's pitch).
TEST(FactoryKits, TomsAreTunedToNotes)
{
    int toms = 0;
    for (const std::string& name : kKits)
        for (const Pad& pad : LoadKit(name).pads)
        {
            const Layer top = ByVelocity(pad.layers).back();
            // Toms are picked by their top layer's sample folder, not by the pad's name.
            if (top.path.rfind("samples/Tom/", 0) != 0)
                continue;
            ++toms;
            SCOPED_TRACE(name + ": " + pad.name);
            // After the strike's pitch drop, where the fundamental rings alone.
            const std::vector<double> x = LoadWave(top.path).Mono();
            const double hz = StrongestPeakHz(x, 8820, 17640, 60.0, 400.0);
            // Semitones are counted from 440 Hz, with the layer's pitch added; for example, 110 Hz
            // gives 12·log2(0.25) = −24, a whole note, and the 0.25 tolerance allows 25 cents.
            const double semitones = 12.0 * std::log2(hz / 440.0) + top.pitch;
            EXPECT_NEAR(semitones, std::round(semitones), 0.25) << hz << " Hz";
        }
    // The count covers all four kits together, so a loop that finds too few tom samples still
    // fails.
    EXPECT_GE(toms, 10);
}
}
