/*
 * Checks how embedded files are found by name and then read back as bytes. The lookup tests work
 * directly on a registry shared by the whole test program, while the reader tests open the same
 * ReaderSample.txt fixture through ResourceReader and ResourceData. Records that a test registers
 * are not removed again, so later tests still see them and they need static storage. The expected
 * bytes come from kSample, which must match that fixture exactly.
 */
#include "xp/EmbeddedResource.h"
#include "xp/ResourceReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace XP;

namespace
{
// The text is 55 bytes long with its CR LF line ends. The array adds a terminating zero, hence the
// sizeof(kSample) - 1 in the comparisons.
const char kSample[] = "# Reader fixture\r\n\r\nPRESET \"One\"\r\nsetstr MinFreq 80.0\r\n";
} // namespace

TEST(EmbeddedResource, LookupIgnoresCaseOfTheWholeName)
{
    for (const char* name : {"ReaderSample.txt", "readersample.txt", "READERSAMPLE.TXT"})
    {
        int64_t size = -1;
        const uint8_t* data = findEmbeddedResource(name, &size);
        ASSERT_NE(data, nullptr) << name;
        EXPECT_EQ(size, int64_t(sizeof(kSample) - 1));
        EXPECT_EQ(std::memcmp(data, kSample, sizeof(kSample) - 1), 0);
        EXPECT_EQ(data[size], 0) << "embedded bytes end in a spare zero";
    }
    EXPECT_NE(findEmbeddedResource("ReaderSample.txt", nullptr), nullptr);
}

TEST(EmbeddedResource, UnknownOrPartialNameFindsNothingAndKeepsSize)
{
    for (const char* name : {"ReaderSample", "ReaderSample.txt2", "", "Missing.png"})
    {
        // An arbitrary start value shows whether a failed lookup writes to the size.
        int64_t size = 1234;
        EXPECT_EQ(findEmbeddedResource(name, &size), nullptr) << name;
        EXPECT_EQ(size, 1234);
    }
    int64_t size = 1234;
    EXPECT_EQ(findEmbeddedResource(nullptr, &size), nullptr);
    EXPECT_EQ(size, 1234);
}

TEST(EmbeddedResource, FirstRegisteredMatchWins)
{
    static const uint8_t first[] = {1};
    static const uint8_t second[] = {2, 2};
    static const EmbeddedResource a = {"Twice.bin", 1, first};
    static const EmbeddedResource b = {"TWICE.BIN", 2, second};
    registerEmbeddedResource(&a);
    registerEmbeddedResource(&b);
    registerEmbeddedResource(nullptr);
    int64_t size = 0;
    // Both names match when case is ignored, so the pointer and a size of 1 rather than 2 tell
    // that the earlier record won.
    EXPECT_EQ(findEmbeddedResource("twice.bin", &size), first);
    EXPECT_EQ(size, 1);
}

TEST(EmbeddedResource, RegistryGrowsPastItsStepKeepingOrder)
{
    // Forty records take the registry through several growth steps.
    static char names[40][16];
    static uint8_t bytes[40];
    static EmbeddedResource records[40];
    // Other records are registered already, so the test checks the growth by 40 and not a fixed
    // total.
    const int before = countEmbeddedResources();
    for (int i = 0; i < 40; ++i)
    {
        std::snprintf(names[i], sizeof(names[i]), "Grow%02d.bin", i);
        bytes[i] = uint8_t(i);
        records[i] = {names[i], 1, &bytes[i]};
        registerEmbeddedResource(&records[i]);
    }
    EXPECT_EQ(countEmbeddedResources(), before + 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(findEmbeddedResource(names[i], nullptr), &bytes[i]);
    // The fixtures registered at start-up are still found.
    EXPECT_NE(findEmbeddedResource("ReaderSample.txt", nullptr), nullptr);
}

TEST(ResourceReader, ReadsInPiecesThenReportsTheEnd)
{
    ResourceReader reader;
    ASSERT_TRUE(reader.open("readersample.TXT"));
    std::string all;
    char piece[5];
    size_t got;
    // The 55 bytes make eleven full pieces of 5, so the end falls exactly on a piece boundary and
    // has to show as a separate read of 0.
    while ((got = reader.read(piece, sizeof(piece))) > 0)
    {
        EXPECT_LE(got, sizeof(piece));
        all.append(piece, got);
    }
    EXPECT_EQ(all, kSample);
    EXPECT_EQ(reader.read(piece, sizeof(piece)), 0u);
}

TEST(ResourceReader, MissingOrEmptyResourceStaysClosed)
{
    char byte;
    for (const char* name : {"Empty.dat", "NoSuchFile.txt"})
    {
        ResourceReader reader(name);
        EXPECT_FALSE(reader.isOpen()) << name;
        EXPECT_EQ(reader.read(&byte, 1), 0u);
    }
    ResourceReader reader("ReaderSample.txt");
    ASSERT_TRUE(reader.isOpen());
    // The reader is open at this point, so a failed open must also drop the resource it held
    // before.
    EXPECT_FALSE(reader.open("Empty.dat")) << "reopening a missing resource closes the reader";
    EXPECT_EQ(reader.read(&byte, 1), 0u);
}

TEST(ResourceData, LoadFindsRegistryBytesWithoutOwningThem)
{
    ResourceData data;
    EXPECT_TRUE(data.load("READERSAMPLE.txt"));
    EXPECT_EQ(data.mSize, int64_t(sizeof(kSample) - 1));
    EXPECT_FALSE(data.mOwned);
    // A failed load must clear the pointer and size left by the successful one above.
    EXPECT_FALSE(data.load("Nothing"));
    EXPECT_EQ(data.mData, nullptr);
    EXPECT_EQ(data.mSize, 0);
}

TEST(MemoryReader, NullOrEmptyMemoryIsClosed)
{
    char byte = 'x';
    EXPECT_FALSE(MemoryReader(nullptr, 10).isOpen());
    EXPECT_FALSE(MemoryReader(&byte, 0).isOpen());
    MemoryReader reader(&byte, 1);
    char out[4];
    EXPECT_EQ(reader.read(out, 4), 1u);
    EXPECT_EQ(reader.read(out, 4), 0u);
}
