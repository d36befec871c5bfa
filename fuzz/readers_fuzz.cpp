// Arbitrary bytes through the line and token readers. Besides the sanitizers'
// checks, two properties are asserted: every line and token stays inside its
// limits, and the lines do not depend on how the source hands out its bytes
// (the chunk borders fall elsewhere when the source gives few bytes a read).
//
// Input: byte 0 picks the source's step, byte 1 the line-buffer size and the
// token count; the rest is the text.

#include "xp/LineReader.h"
#include "xp/TokenReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Hands out at most `step` bytes per read.
class SteppedReader : public XP::InputReader
{
public:
    SteppedReader(const uint8_t* data, size_t size, size_t step)
        : mData(data), mSize(size), mStep(step)
    {
    }
    bool isOpen() const override { return mSize > 0; }
    size_t read(void* buffer, size_t count) override
    {
        const size_t k = std::min({count, mStep, mSize - mPos});
        std::memcpy(buffer, mData + mPos, k);
        mPos += k;
        return k;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mStep;
    size_t mPos = 0;
};

void require(bool condition)
{
    if (!condition) __builtin_trap();
}

std::vector<std::string> lines(XP::InputReader& source, int size, size_t inputSize)
{
    XP::LineReader reader(&source);
    std::vector<char> buffer(static_cast<size_t>(size));
    std::vector<std::string> out;
    while (reader.readLine(buffer.data(), size))
    {
        // Two zero bytes always end the buffer.
        require(buffer[size_t(size) - 1] == 0 && buffer[size_t(size) - 2] == 0);
        out.emplace_back(buffer.data(), size_t(size) - 2);
        // Every line after the first consumes at least one byte.
        require(out.size() <= inputSize + 1);
    }
    return out;
}

void tokens(XP::InputReader& source, int lineSize, int maxTokens)
{
    XP::TokenReader reader(source, lineSize, maxTokens);
    while (reader.readLine())
    {
        const int n = reader.getNumTokens();
        require(n >= 0 && n <= maxTokens);
        for (int i = 0; i < n; ++i)
        {
            const char* token = reader.getToken(i);
            require(token != nullptr);
            require(std::strlen(token) <= size_t(lineSize - 2));
            require(std::strchr(token, '#') == nullptr);
            (void)reader.isToken(i, "PRESET");
            (void)reader.getTokenDouble(i);
            (void)reader.getTokenInt(i);
        }
        require(reader.getToken(n) == nullptr);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        // The readers as the parsers use them.
        XP::MemoryReader whole(data, size);
        tokens(whole, XP::TokenReader::kLineSize, XP::TokenReader::kMaxTokens);
    }
    if (size < 2) return 0;

    const size_t step = 1 + size_t(data[0]) * 9; // 1 .. 2296, on both sides of a chunk
    const int lineSize = 3 + data[1] % 300;
    const int maxTokens = 1 + data[1] % 40;
    const uint8_t* text = data + 2;
    const size_t textSize = size - 2;

    XP::MemoryReader whole(text, textSize);
    SteppedReader stepped(text, textSize, step);
    require(lines(whole, lineSize, textSize) == lines(stepped, lineSize, textSize));

    SteppedReader again(text, textSize, step);
    tokens(again, lineSize, maxTokens);
    return 0;
}
