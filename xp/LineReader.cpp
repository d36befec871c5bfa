#include "xp/LineReader.h"

#include <cstring>

namespace XP
{

void LineReader::attach(InputReader* source)
{
    mSource = source;
    fill();
}

void LineReader::fill()
{
    size_t got = 0;
    if (mSource != nullptr && mSource->isOpen())
    {
        got = mSource->read(mChunk, kChunkSize);
        if (got > kChunkSize)
            got = 0; // a source claiming more than it was asked for is not trusted
    }
    mPos = mChunk;
    mEnd = mChunk + got;
    mEof = got == 0;
}

bool LineReader::readLine(char* buffer, int size)
{
    if (mEof || buffer == nullptr || size < 3) return false;
    std::memset(buffer, 0, static_cast<size_t>(size));
    // Two bytes stay zero: the terminator, and one spare that the tokeniser
    // may step onto after the last character.
    const int limit = size - 2;
    int length = 0;

    // Copy up to the line end, refilling at each chunk border. When the
    // input runs out, what was copied is the last line.
    for (;;)
    {
        if (mPos == mEnd)
        {
            fill();
            if (mEof) return true;
        }
        const char c = *mPos;
        if (c == '\r' || c == '\n' || length == limit) break;
        buffer[length++] = c;
        ++mPos;
    }

    // Skip the whole run of line ends, so blank lines never come out.
    for (;;)
    {
        if (mPos == mEnd)
        {
            fill();
            if (mEof) return true;
        }
        if (*mPos != '\r' && *mPos != '\n') break;
        ++mPos;
    }
    return true;
}

} // namespace XP
