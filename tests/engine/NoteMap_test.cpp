#include "engine/NoteMap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <vector>

using namespace Kovra;

namespace
{

using Allowed = std::array<bool, 12>;

// Pitch-class indices: 0 A, 1 A#, 2 B, 3 C, 4 C#, 5 D, 6 D#, 7 E, 8 F, 9 F#, 10 G, 11 G#.
Allowed notes(std::initializer_list<int> indices)
{
    Allowed allowed{};
    for (int k : indices)
        allowed[k] = true;
    return allowed;
}

const Allowed kCMajor = notes({0, 2, 3, 5, 7, 8, 10});
const Allowed kAll = notes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
const Allowed kOnlyA = notes({0});
const Allowed kNone = notes({});

constexpr double N = kNoTarget;

NoteMap built(const Allowed& allowed, double threshold)
{
    NoteMap map;
    map.build(allowed, threshold);
    return map;
}

std::vector<NoteZone> zonesOf(const NoteMap& map)
{
    std::vector<NoteZone> zones;
    for (int i = 0; i < map.count(); ++i)
        zones.push_back(map.entry(i));
    return zones;
}

// Alternating note zones of +-T and gaps, for all twelve notes with T < 0.5.
std::vector<NoteZone> allTwelveWithGaps(double t)
{
    std::vector<NoteZone> zones;
    for (int n = 0; n < 12; ++n)
    {
        zones.push_back({n + t, static_cast<double>(n)});
        zones.push_back({n + 1 - t, N});
    }
    zones.push_back({12 + t, 12});
    return zones;
}

// All twelve notes meeting halfway: edges at 0.5, 1.5 ... 12.5.
std::vector<NoteZone> allTwelveTouching()
{
    std::vector<NoteZone> zones;
    for (int n = 0; n <= 12; ++n)
        zones.push_back({n + 0.5, static_cast<double>(n)});
    return zones;
}

struct BuildCase
{
    const char* name;
    Allowed allowed;
    double threshold;
    std::vector<NoteZone> zones;
};

class NoteMapBuild : public ::testing::TestWithParam<BuildCase>
{
};

TEST_P(NoteMapBuild, GivesTheZoneTable)
{
    const BuildCase& c = GetParam();
    const auto zones = zonesOf(built(c.allowed, c.threshold));
    ASSERT_EQ(zones.size(), c.zones.size());
    for (std::size_t i = 0; i < zones.size(); ++i)
    {
        EXPECT_NEAR(zones[i].mBound, c.zones[i].mBound, 1e-12) << "zone " << i;
        EXPECT_EQ(zones[i].mTarget, c.zones[i].mTarget) << "zone " << i;
    }
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Tables, NoteMapBuild,
    ::testing::Values(
        BuildCase{"NothingAllowed", kNone, 1, {{12, N}}},
        BuildCase{"ZeroThreshold", kCMajor, 0, {{12, N}}},
        BuildCase{"NegativeThreshold", kAll, -0.5, {{12, N}}},
        BuildCase{"ThresholdNotANumber", kAll, kNaN, {{12, N}}},
        BuildCase{"CMajorT1",
                  kCMajor,
                  1,
                  {{1, 0}, {2.5, 2}, {4, 3}, {6, 5}, {7.5, 7}, {9, 8}, {11, 10}, {13, 12}}},
        BuildCase{"CMajorT03",
                  kCMajor,
                  0.3,
                  {{0.3, 0},
                   {1.7, N},
                   {2.3, 2},
                   {2.7, N},
                   {3.3, 3},
                   {4.7, N},
                   {5.3, 5},
                   {6.7, N},
                   {7.3, 7},
                   {7.7, N},
                   {8.3, 8},
                   {9.7, N},
                   {10.3, 10},
                   {11.7, N},
                   {12.3, 12}}},
        BuildCase{"AllTwelveT03", kAll, 0.3, allTwelveWithGaps(0.3)},
        BuildCase{"AllTwelveT05", kAll, 0.5, allTwelveTouching()},
        BuildCase{"AllTwelveT2", kAll, 2, allTwelveTouching()},
        BuildCase{"OnlyAT6", kOnlyA, 6, {{6, 0}, {18, 12}}},
        BuildCase{"OnlyAT1", kOnlyA, 1, {{1, 0}, {11, N}, {13, 12}}},
        // The G# below A captures 0 ... 0.5; its own zone above 12 is left
        // out, and the wrap-around copy brings it back.
        BuildCase{"OnlyGSharpT15", notes({11}), 1.5, {{0.5, -1}, {9.5, N}, {12.5, 11}}},
        // A map that starts with a gap: the copy an octave up has no target.
        BuildCase{"OnlyDT1", notes({5}), 1, {{4, N}, {6, 5}, {16, N}}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(NoteMap, AllTwelveWithANarrowThresholdFillsTheTable)
{
    EXPECT_EQ(built(kAll, 0.01).count(), NoteMap::kMaxZones);
}

TEST(NoteMap, ANewMapCorrectsNothing)
{
    const NoteMap map;
    ASSERT_EQ(map.count(), 1);
    EXPECT_EQ(map.entry(0).mBound, 12);
    std::int32_t zone = -1;
    EXPECT_EQ(map.lookup(3.0, zone), kNoTarget);
    EXPECT_EQ(zone, 0);
}

struct LookupCase
{
    const char* name;
    Allowed allowed;
    double threshold;
    std::int32_t zoneBefore;
    double pitch;
    double target;
    std::int32_t zoneAfter;
};

class NoteMapLookup : public ::testing::TestWithParam<LookupCase>
{
};

TEST_P(NoteMapLookup, PicksTheTargetAndZone)
{
    const LookupCase& c = GetParam();
    const NoteMap map = built(c.allowed, c.threshold);
    std::int32_t zone = c.zoneBefore;
    EXPECT_EQ(map.lookup(c.pitch, zone), c.target);
    EXPECT_EQ(zone, c.zoneAfter);
}

INSTANTIATE_TEST_SUITE_P(Tables, NoteMapLookup,
                         ::testing::Values(
                             // Fresh lookups in C major, T = 1: the nearest scale note.
                             LookupCase{"NearestBelow", kCMajor, 1, -1, 0.2, 0, 0},
                             LookupCase{"HalfwayBelongsToTheLowerZone", kCMajor, 1, -1, 2.5, 2, 1},
                             LookupCase{"JustAboveHalfway", kCMajor, 1, -1, 2.51, 3, 2},
                             LookupCase{"NearTheTopGoesToTheAAbove", kCMajor, 1, -1, 11.9, 12, 7},
                             LookupCase{"InAGap", kCMajor, 0.3, -1, 1.0, N, 1},
                             LookupCase{"OnlyAPullsSevenUp", kOnlyA, 6, -1, 7.0, 12, 1},
                             // Hysteresis: 20 cents beyond the edges of the zone used last.
                             LookupCase{"KeptInsideTheWidening", kCMajor, 1, 0, 1.15, 0, 0},
                             LookupCase{"LeftBeyondTheWidening", kCMajor, 1, 0, 1.25, 2, 1},
                             LookupCase{"KeptBelowTheLowerEdge", kCMajor, 1, 1, 0.85, 2, 1},
                             LookupCase{"ZoneZeroLowerEdgeWrapsFromTheTop", kCMajor, 1, 0, 11.9, 12,
                                        7},
                             LookupCase{"WrapZoneIsNotKeptAtTheBottom", kCMajor, 1, 7, 0.1, 0, 0},
                             // A kept zone's target moves by an octave to stay within 6 of p.
                             LookupCase{"KeptTargetMovesDown", kOnlyA, 6, 1, 5.9, 0, 1},
                             LookupCase{"KeptTargetMovesUp", kOnlyA, 6, 0, 6.1, 12, 0},
                             // Leaving a zone without target has no hysteresis.
                             LookupCase{"GapZoneIsNotKept", kCMajor, 0.3, 1, 1.75, 2, 2},
                             // A zone index beyond the current map (kept across a rebuild) or
                             // into the map that corrects nothing counts as none.
                             LookupCase{"StaleIndexBeyondTheMap", kCMajor, 1, 20, 0.2, 0, 0},
                             LookupCase{"StaleIndexInTheEmptyMap", kNone, 1, 5, 0.2, N, 0},
                             LookupCase{"ZeroIndexInTheEmptyMap", kNone, 1, 0, 0.2, N, 0}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(NoteMap, RebuildKeepsTheCallersZoneIndex)
{
    NoteMap map = built(kAll, 0.5);
    std::int32_t zone = -1;
    EXPECT_EQ(map.lookup(3.1, zone), 3);
    EXPECT_EQ(zone, 3);
    map.build(kCMajor, 1); // zone 3 is now {6, 5} (D)
    EXPECT_EQ(map.lookup(3.1, zone), 3);
    EXPECT_EQ(zone, 2);
}

} // namespace
