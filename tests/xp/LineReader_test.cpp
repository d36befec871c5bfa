#include "xp/LineReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace XP;

namespace
{

// Hands out at most `step` bytes a read, so chunks end at awkward places.
class TrickleReader : public InputReader
{
public:
    TrickleReader(const std::string& bytes, size_t step) : mBytes(bytes), mStep(step) {}
    bool isOpen() const override { return !mBytes.empty(); }
    size_t read(void* buffer, size_t count) override
    {
        size_t k = std::min({count, mStep, mBytes.size() - mPos});
        mBytes.copy(static_cast<char*>(buffer), k, mPos);
        mPos += k;
        return k;
    }

private:
    std::string mBytes;
    size_t mStep;
    size_t mPos = 0;
};

std::vector<std::string> readAll(InputReader& source, int size = 256)
{
    LineReader lines(&source);
    std::vector<std::string> out;
    std::vector<char> buffer(size_t(size) + 8, 'Z');
    while (lines.readLine(buffer.data(), size))
    {
        // Everything past the line text and inside the buffer is zero; the
        // bytes beyond it are untouched.
        std::string line(buffer.data(), size_t(size));
        const size_t end = line.find_last_not_of('\0');
        line.resize(end == std::string::npos ? 0 : end + 1);
        EXPECT_LE(line.size(), size_t(size - 2));
        EXPECT_EQ(buffer[size_t(size)], 'Z');
        out.push_back(line);
        if (out.size() > 100000) break;
    }
    EXPECT_TRUE(lines.atEnd());
    return out;
}

std::vector<std::string> readAll(const std::string& bytes, int size = 256)
{
    MemoryReader source(bytes.data(), bytes.size());
    return readAll(source, size);
}

using Lines = std::vector<std::string>;

} // namespace

TEST(LineReader, LineEndsInAnyMixMakeNoBlankLines)
{
    struct Case
    {
        std::string input;
        Lines expected;
    };
    const Case cases[] = {
        {"\r\n\r\nabc\r\ndef", {"", "abc", "def"}},
        {"abc\n", {"abc"}},
        {"abc\r\r\n\n\rdef\r\n", {"abc", "def"}},
        {"\n", {""}},
        {"\n\r\n", {""}},
        {"one", {"one"}},
        {"a\rb\nc", {"a", "b", "c"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readAll(c.input), c.expected) << "input of " << c.input.size() << " bytes";
}

TEST(LineReader, NoInputGivesNoLine)
{
    EXPECT_EQ(readAll(""), Lines{});
    LineReader unattached;
    char buffer[8];
    EXPECT_FALSE(unattached.readLine(buffer, 8));
    LineReader nullSource(nullptr);
    EXPECT_FALSE(nullSource.readLine(buffer, 8));
}

TEST(LineReader, LongLineComesOutInPieces)
{
    const std::string line(300, 'x');
    EXPECT_EQ(readAll(line + "\r\n"), (Lines{std::string(254, 'x'), std::string(46, 'x')}));
    // Exactly the limit followed by a line end gives no empty piece.
    EXPECT_EQ(readAll(std::string(254, 'y') + "\nz"), (Lines{std::string(254, 'y'), "z"}));
    // A small buffer keeps size - 2 characters per piece.
    EXPECT_EQ(readAll("abcdefg", 5), (Lines{"abc", "def", "g"}));
}

TEST(LineReader, BufferTooSmallForAnyCharacterIsRefused)
{
    MemoryReader source("abc", 3);
    LineReader lines(&source);
    char buffer[4] = {'q', 'q', 'q', 'q'};
    EXPECT_FALSE(lines.readLine(buffer, 2));
    EXPECT_FALSE(lines.readLine(buffer, 0));
    EXPECT_FALSE(lines.readLine(nullptr, 100));
    EXPECT_EQ(buffer[0], 'q') << "a refused call writes nothing";
    ASSERT_TRUE(lines.readLine(buffer, 4));
    EXPECT_STREQ(buffer, "ab") << "and consumes nothing";
}

TEST(LineReader, NulBytesAreCopiedLikeOtherCharacters)
{
    const std::string input("ab\0cd\nef", 8);
    MemoryReader source(input.data(), input.size());
    LineReader lines(&source);
    char buffer[16];
    ASSERT_TRUE(lines.readLine(buffer, sizeof(buffer)));
    EXPECT_EQ(std::string(buffer, 5), std::string("ab\0cd", 5));
    ASSERT_TRUE(lines.readLine(buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "ef");
    EXPECT_FALSE(lines.readLine(buffer, sizeof(buffer)));
}

TEST(LineReader, ChunkBordersDoNotChangeTheLines)
{
    // Lines and line-end runs placed across the 2048-byte chunk border, read
    // whole and through sources that hand out a few bytes at a time.
    std::string input(2046, 'a');
    input += "\r\n\r\n";             // the run straddles the border
    input += std::string(3000, 'b'); // a piece boundary inside the next chunk
    input += "\r";
    input += std::string(2047 - 3000 % 254, 'c');
    input += "\n\n\n";
    Lines expected = {std::string(254, 'a')};
    // 2046 = 8 x 254 + 14
    expected.assign(8, std::string(254, 'a'));
    expected.push_back(std::string(14, 'a'));
    for (int i = 0; i < 3000 / 254; ++i)
        expected.push_back(std::string(254, 'b'));
    expected.push_back(std::string(3000 % 254, 'b'));
    const size_t cs = 2047 - 3000 % 254;
    for (size_t i = 0; i < cs / 254; ++i)
        expected.push_back(std::string(254, 'c'));
    expected.push_back(std::string(cs % 254, 'c'));

    EXPECT_EQ(readAll(input), expected);
    for (size_t step : {1u, 2u, 7u, 2047u, 2049u})
    {
        TrickleReader trickle(input, step);
        EXPECT_EQ(readAll(trickle), expected) << "step " << step;
    }
}

TEST(LineReader, LineEndRunAtTheVeryEndOfAFullChunk)
{
    // A 2048-byte input whose last byte is a line end: the refill finds
    // nothing and the reader ends without an extra line.
    std::string input(2047, 'k');
    input += '\n';
    Lines expected(8, std::string(254, 'k'));
    expected.push_back(std::string(2047 - 8 * 254, 'k'));
    EXPECT_EQ(readAll(input), expected);
}
