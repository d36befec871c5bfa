/*
 * Checks how text is cut into lines and each line into tokens, and how tokens are then read as
 * words and numbers. The helper tokenise() runs a TokenReader over a string in memory and copies
 * the tokens of each line before it asks for the next, so whole results can be compared as nested
 * vectors. Tests of single tokens drive the reader directly, because they need its current line.
 */
#include "xp/TokenReader.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

using namespace XP;

namespace
{

using Tokens = std::vector<std::string>;

// The reader draws on source, and source on the caller's text, so both must outlive the loop. Once
// readLine() fails, the token count must be back at 0.
std::vector<Tokens> tokenise(const std::string& text, int lineSize = 256, int maxTokens = 32)
{
    MemoryReader source(text.data(), text.size());
    TokenReader reader(source, lineSize, maxTokens);
    std::vector<Tokens> lines;
    while (reader.readLine())
    {
        EXPECT_EQ(reader.mCursor, 0);
        Tokens tokens;
        for (int i = 0; i < reader.getNumTokens(); ++i)
            tokens.push_back(reader.getToken(i));
        lines.push_back(tokens);
    }
    EXPECT_EQ(reader.getNumTokens(), 0);
    return lines;
}

Tokens firstLine(const std::string& text)
{
    const std::vector<Tokens> lines = tokenise(text);
    // The marker keeps "no line at all" apart from a line without tokens, which gives an empty
    // list.
    return lines.empty() ? Tokens{"<no line>"} : lines[0];
}

} // namespace

TEST(TokenReader, SplitsLinesIntoTokens)
{
    struct Case
    {
        const char* line;
        Tokens expected;
    };
    // A closing quote ends its token even without a space after it, so "b c"d gives two tokens.
    // Quotes do not protect a #, and an unclosed quote runs to the end of the line.
    const Case cases[] = {
        {"A \"b c\"d e", {"A", "b c", "d", "e"}},
        {"SETSTR \"MinFreq\" \"80.0\"", {"SETSTR", "MinFreq", "80.0"}},
        {"  \tone\t\ttwo  ", {"one", "two"}},
        {"say \"\" twice \"\"", {"say", "", "twice", ""}},
        {"ab\"cd e", {"ab\"cd", "e"}}, // a quote inside a plain token is a character
        {"open \"never closed", {"open", "never closed"}},
        {"lone \"", {"lone", ""}},
        {"x \"a#b\" y", {"x", "a"}}, // the comment cut comes first
        {"value # comment \"q\"", {"value"}},
        {"#only a comment", {}},
        {"   \t  ", {}},
        {"\"\"\"\"", {"", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstLine(c.line), c.expected) << c.line;
}

TEST(TokenReader, KeepsTheFirst32TokensOfALine)
{
    // Numbers 0 to 39 take 110 characters, well within the line size, so only the token limit
    // applies. Tokens 32 to 39 are dropped and must not spill into the next line.
    std::string line;
    for (int i = 0; i < 40; ++i)
        line += std::to_string(i) + " ";
    const std::vector<Tokens> lines = tokenise(line + "\nnext");
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[0].size(), 32u);
    EXPECT_EQ(lines[0][31], "31");
    EXPECT_EQ(lines[1], Tokens{"next"});

    // A smaller token array keeps its own count.
    const std::vector<Tokens> few = tokenise("a b c d", 256, 2);
    ASSERT_EQ(few.size(), 1u);
    EXPECT_EQ(few[0], (Tokens{"a", "b"}));
}

TEST(TokenReader, LongLineGivesTwoTokenLines)
{
    // A line size of 256 yields 254 characters at a time here; the other 46 of the 300 follow as a
    // line of their own, so none are lost.
    const std::vector<Tokens> lines = tokenise(std::string(300, 'w'));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], Tokens{std::string(254, 'w')});
    EXPECT_EQ(lines[1], Tokens{std::string(46, 'w')});
}

TEST(TokenReader, BlankAndCommentLinesComeOutWithoutTokens)
{
    const std::vector<Tokens> lines = tokenise("\r\n# Presets\r\n\r\n  \r\nPRESET \"x\"\r\n");
    EXPECT_EQ(lines, (std::vector<Tokens>{{}, {}, {}, {"PRESET", "x"}}));
}

TEST(TokenReader, ReadsTokensAsNumbersAndKeywords)
{
    const std::string line = "Key -INF inf 12abc 1e999 99999999999 -99999999999 x";
    MemoryReader source(line.data(), line.size());
    TokenReader reader(source);
    ASSERT_TRUE(reader.readLine());
    ASSERT_EQ(reader.getNumTokens(), 8);
    EXPECT_TRUE(reader.isToken(0, "KEY"));
    EXPECT_TRUE(reader.isToken(0, "key"));
    EXPECT_FALSE(reader.isToken(0, "ke"));
    EXPECT_FALSE(reader.isToken(0, nullptr));
    // Valid indices are 0 to 7, so -1 and 8 lie just outside on either side.
    EXPECT_FALSE(reader.isToken(-1, "Key"));
    EXPECT_FALSE(reader.isToken(8, "x"));
    EXPECT_EQ(reader.getTokenDouble(1), -INFINITY);
    EXPECT_EQ(reader.getTokenDouble(2), INFINITY);
    // The leading number counts and the rest is ignored, so 12abc reads as 12. A token without a
    // number, or an index out of range, reads as 0.
    EXPECT_EQ(reader.getTokenDouble(3), 12.0);
    EXPECT_EQ(reader.getTokenDouble(4), INFINITY);
    EXPECT_EQ(reader.getTokenDouble(7), 0.0);
    EXPECT_EQ(reader.getTokenDouble(99), 0.0);
    EXPECT_EQ(reader.getTokenInt(3), 12);
    // Values beyond the range of int stop at its limits instead of wrapping round.
    EXPECT_EQ(reader.getTokenInt(5), INT_MAX);
    EXPECT_EQ(reader.getTokenInt(6), INT_MIN);
    EXPECT_EQ(reader.getTokenInt(-3), 0);
    EXPECT_EQ(reader.getToken(8), nullptr);
    EXPECT_FALSE(reader.readLine());
    EXPECT_FALSE(reader.isToken(0, "Key")) << "an exhausted reader has no tokens";
}

TEST(TokenReader, ClosedSourceDeliversNoLine)
{
    MemoryReader source(nullptr, 0);
    TokenReader reader(source);
    EXPECT_FALSE(reader.readLine());
    EXPECT_EQ(reader.getNumTokens(), 0);
}
