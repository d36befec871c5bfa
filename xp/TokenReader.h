#pragma once
// Splits each line of a byte source into tokens, the line rule of the skin and
// preset texts: `#` starts a comment wherever it stands (also inside quotes),
// tokens are separated by spaces or tabs, and a token that starts with a
// double quote runs to the next double quote (no escapes; "" is an empty
// token; text glued to the closing quote starts a new token). A line keeps at
// most its first 32 tokens (or the count given); further tokens are ignored.
//
// Parsers call readLine() until it returns false and take tokens through
// mCursor, which they read and advance themselves.

#include "xp/LineReader.h"

#include <cstdint>

namespace XP
{

class TokenReader
{
public:
    static constexpr int kLineSize = 256;
    static constexpr int kMaxTokens = 32;

    explicit TokenReader(InputReader& source);
    // A line buffer of lineSize bytes (at least 3) and up to maxTokens tokens
    // (at least 1) per line.
    TokenReader(InputReader& source, int lineSize, int maxTokens);
    TokenReader(const TokenReader&) = delete;
    TokenReader& operator=(const TokenReader&) = delete;
    ~TokenReader();

    // Reads and tokenises the next line; mCursor starts at 0. False once the
    // input is exhausted (then no tokens).
    bool readLine();

    int getNumTokens() const { return mNumTokens; }
    // Token i, or null when i is outside 0 .. getNumTokens() - 1.
    const char* getToken(int i) const;
    // Token i equals text ignoring case; false for a bad index or null text.
    bool isToken(int i, const char* text) const;
    // Token i read by the rule of parseNumber; 0 for a bad index.
    double getTokenDouble(int i) const;
    // Token i read like atoi, limited to the int range; 0 for a bad index.
    int getTokenInt(int i) const;

    int32_t mCursor = 0;

private:
    void tokenise();

    LineReader mLines;
    char* mLine = nullptr;
    int32_t mLineSize = 0;
    char** mTokens = nullptr;
    int32_t mMaxTokens = 0;
    int32_t mNumTokens = 0;
};

} // namespace XP
