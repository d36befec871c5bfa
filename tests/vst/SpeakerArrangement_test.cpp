// Speaker arrangements the base allocates, copies and frees.
#include "vst/ProbeEffect.h"

#include <gtest/gtest.h>

#include <cstring>

using probe::PlainEffect;

namespace
{

// Pairs a channel count with the arrangement type that the base must derive from that count alone.
struct AllocationCase
{
    VstInt32 channels;
    VstInt32 type;
};

// Each case gets a fresh effect without a host, so the results depend on nothing but the effect
// itself.
class Allocation : public ::testing::TestWithParam<AllocationCase>
{
protected:
    PlainEffect mEffect{nullptr};
};

TEST_P(Allocation, TypeFollowsTheChannelCountAndSpeakersStartUndefined)
{
    const AllocationCase& c = GetParam();
    VstSpeakerArrangement* arrangement = nullptr;
    // Has to stop the test on failure, because the lines below read through the pointer.
    ASSERT_TRUE(mEffect.allocateArrangement(&arrangement, c.channels));
    ASSERT_NE(arrangement, nullptr);
    EXPECT_EQ(arrangement->numChannels, c.channels);
    EXPECT_EQ(arrangement->type, c.type);
    // Every announced speaker, and all eight of the plain record, can be read.
    const VstSpeakerProperties* speakers = arrangement->speakers;
    // Counts of 0, 1, 2 and 6 all walk eight entries, while 12 walks twelve. The walk goes through
    // a pointer because the record itself declares only eight.
    const VstInt32 slots = c.channels > 8 ? c.channels : 8;
    for (VstInt32 i = 0; i < slots; ++i)
    {
        EXPECT_EQ(speakers[i].type, kSpeakerUndefined);
        EXPECT_EQ(speakers[i].name[0], 0);
        EXPECT_EQ(speakers[i].azimuth, 0.0f);
    }
    // Takes the address of the pointer so that it can also reset it to null, which the next line
    // checks.
    EXPECT_TRUE(mEffect.deallocateArrangement(&arrangement));
    EXPECT_EQ(arrangement, nullptr);
}

// One and two channels have an obvious layout. Six could mean several, so it is expected as
// user-defined, like twelve.
INSTANTIATE_TEST_SUITE_P(Channels, Allocation,
                         ::testing::Values(AllocationCase{0, kSpeakerArrEmpty},
                                           AllocationCase{1, kSpeakerArrMono},
                                           AllocationCase{2, kSpeakerArrStereo},
                                           AllocationCase{6, kSpeakerArrUserDefined},
                                           AllocationCase{12, kSpeakerArrUserDefined}));

TEST(Arrangement, ReallocatingReplacesAndRefusalsKeepTheOld)
{
    PlainEffect effect(nullptr);
    VstSpeakerArrangement* arrangement = nullptr;
    ASSERT_TRUE(effect.allocateArrangement(&arrangement, 2));
    // The pointer passed in must be null or hold an earlier allocation, since the call frees what
    // it finds there.
    ASSERT_TRUE(effect.allocateArrangement(&arrangement, 1)); // the old one is freed
    EXPECT_EQ(arrangement->numChannels, 1);
    VstSpeakerArrangement* kept = arrangement;
    EXPECT_FALSE(effect.allocateArrangement(&arrangement, -1));
    // That many speaker entries would need far more bytes than a 32-bit size can express.
    EXPECT_FALSE(effect.allocateArrangement(&arrangement, 1 << 30));
    // The same address shows that a refused request leaves the caller's arrangement in place.
    EXPECT_EQ(arrangement, kept);
    EXPECT_FALSE(effect.allocateArrangement(nullptr, 2));
    EXPECT_TRUE(effect.deallocateArrangement(&arrangement));
    EXPECT_TRUE(effect.deallocateArrangement(&arrangement)); // freeing null is fine
    EXPECT_FALSE(effect.deallocateArrangement(nullptr));
}

TEST(Arrangement, MatchCopiesTypeCountAndSpeakers)
{
    PlainEffect effect(nullptr);
    VstSpeakerArrangement source{};
    // Two channels alone would give kSpeakerArrStereo, so finding this type in the copy proves
    // that it came from the source.
    source.type = kSpeakerArrStereoSide;
    source.numChannels = 2;
    source.speakers[0].type = kSpeakerSl;
    source.speakers[0].azimuth = -1.5f;
    std::strcpy(source.speakers[0].name, "Side L");
    source.speakers[1].type = kSpeakerSr;
    // A name that fills its field without a terminator comes back terminated.
    std::memset(source.speakers[1].name, 'n', sizeof(source.speakers[1].name));

    VstSpeakerArrangement* copy = nullptr;
    // Starts with room announced for one channel, so matching a source of two has to replace what
    // is there.
    ASSERT_TRUE(effect.allocateArrangement(&copy, 1));
    ASSERT_TRUE(effect.matchArrangement(&copy, &source));
    EXPECT_EQ(copy->type, kSpeakerArrStereoSide);
    EXPECT_EQ(copy->numChannels, 2);
    EXPECT_EQ(copy->speakers[0].type, kSpeakerSl);
    EXPECT_EQ(copy->speakers[0].azimuth, -1.5f);
    EXPECT_STREQ(copy->speakers[0].name, "Side L");
    EXPECT_EQ(copy->speakers[1].type, kSpeakerSr);
    // The last 'n' has given way to the terminator, so the text is one shorter than its field.
    EXPECT_EQ(std::strlen(copy->speakers[1].name), sizeof(copy->speakers[1].name) - 1);

    // Matching an arrangement with itself keeps it.
    VstSpeakerArrangement* same = copy;
    // Source and target are the same memory here, so freeing the target before reading the source
    // would lose the data.
    EXPECT_TRUE(effect.matchArrangement(&copy, same));
    EXPECT_EQ(copy, same);
    EXPECT_EQ(copy->numChannels, 2);

    EXPECT_FALSE(effect.matchArrangement(&copy, nullptr));
    EXPECT_FALSE(effect.matchArrangement(nullptr, &source));
    // The arrangement belongs to the caller, not to the effect, so the test has to free it.
    effect.deallocateArrangement(&copy);
}

TEST(Arrangement, MatchOfAWideSourceReadsOnlyTheRecordsEightSpeakers)
{
    // A host's record announces 10 channels but, as a plain record, holds only eight
    // speaker entries: the copy has room for ten and takes the eight that exist.
    PlainEffect effect(nullptr);
    // Lives on the stack with its eight entries, so reading entries 8 and 9 from it would run past
    // the record.
    VstSpeakerArrangement source{};
    source.type = kSpeakerArrUserDefined;
    source.numChannels = 10;
    for (int i = 0; i < 8; ++i)
        source.speakers[i].type = i;
    VstSpeakerArrangement* copy = nullptr;
    ASSERT_TRUE(effect.matchArrangement(&copy, &source));
    const VstSpeakerProperties* speakers = copy->speakers;
    EXPECT_EQ(copy->numChannels, 10);
    // Entry 7 is the last one taken from the source. The two after it keep the undefined type they
    // were allocated with.
    EXPECT_EQ(speakers[7].type, 7);
    EXPECT_EQ(speakers[8].type, kSpeakerUndefined);
    EXPECT_EQ(speakers[9].type, kSpeakerUndefined);
    effect.deallocateArrangement(&copy);
}

// The count of -3 must be refused before the old arrangement is given up; otherwise the caller
// would be left without one.
TEST(Arrangement, MatchWithABadCountKeepsTheOld)
{
    PlainEffect effect(nullptr);
    VstSpeakerArrangement* copy = nullptr;
    ASSERT_TRUE(effect.allocateArrangement(&copy, 2));
    VstSpeakerArrangement* kept = copy;
    VstSpeakerArrangement source{};
    source.numChannels = -3;
    EXPECT_FALSE(effect.matchArrangement(&copy, &source));
    EXPECT_EQ(copy, kept);
    effect.deallocateArrangement(&copy);
}

} // namespace
