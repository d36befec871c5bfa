#include "xp/TokenReader.h"

#include "xp/NumberText.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace XP
{

TokenReader::TokenReader(InputReader& source) : TokenReader(source, kLineSize, kMaxTokens) {}

TokenReader::TokenReader(InputReader& source, int lineSize, int maxTokens)
    : mLineSize(lineSize < 3 ? 3 : lineSize), mMaxTokens(maxTokens < 1 ? 1 : maxTokens)
{
    mLine = new char[static_cast<size_t>(mLineSize)]();
    mTokens = new char*[static_cast<size_t>(mMaxTokens)]();
    mLines.attach(&source);
}

TokenReader::~TokenReader()
{
    delete[] mLine;
    delete[] mTokens;
}

bool TokenReader::readLine()
{
    std::memset(mLine, 0, static_cast<size_t>(mLineSize));
    std::memset(mTokens, 0, sizeof(char*) * static_cast<size_t>(mMaxTokens));
    mNumTokens = 0;
    mCursor = 0;
    const bool ok = mLines.readLine(mLine, mLineSize);
    if (ok) tokenise();
    return ok;
}

// The line reader leaves at least two zero bytes at the end of mLine, so every
// step below stays inside the buffer: each scan stops at the first zero byte,
// and stepping past a replaced separator lands on a character or a zero.
void TokenReader::tokenise()
{
    mNumTokens = 0;
    if (char* comment = std::strchr(mLine, '#')) *comment = '\0';

    char* p = mLine;
    while (*p != '\0' && mNumTokens < mMaxTokens)
    {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '\0') break;
        char* start;
        if (*p == '"')
        {
            start = ++p;
            while (*p != '\0' && *p != '"')
                ++p;
        }
        else
        {
            start = p;
            while (*p != '\0' && *p != ' ' && *p != '\t')
                ++p;
        }
        if (*p != '\0') *p++ = '\0';
        mTokens[mNumTokens++] = start;
    }
}

const char* TokenReader::getToken(int i) const
{
    if (i < 0 || i >= mNumTokens) return nullptr;
    return mTokens[i];
}

bool TokenReader::isToken(int i, const char* text) const
{
    const char* token = getToken(i);
    if (token == nullptr || text == nullptr) return false;
    return strcasecmp(token, text) == 0;
}

double TokenReader::getTokenDouble(int i) const
{
    const char* token = getToken(i);
    return token != nullptr ? parseNumber(token) : 0.0;
}

int TokenReader::getTokenInt(int i) const
{
    const char* token = getToken(i);
    if (token == nullptr) return 0;
    // atoi's reading, without its undefined result for numbers beyond int.
    const long value = std::strtol(token, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

} // namespace XP
