#pragma once
// Cuts a byte source into lines. Lines end at CR or LF, in any mix and number,
// so blank lines never come out (except one empty line when the input starts
// with a line end). The source is read in chunks of 2048 bytes; a line may
// span chunk borders. Lines longer than the caller's buffer come out in pieces.

#include "xp/ResourceReader.h"

#include <cstddef>

namespace XP
{

class LineReader
{
public:
    static constexpr size_t kChunkSize = 2048;

    LineReader() = default;
    // Attaches to a source (not owned) and reads its first chunk at once.
    explicit LineReader(InputReader* source) { attach(source); }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    void attach(InputReader* source);

    // Clears all `size` bytes of buffer and copies the next line into it,
    // at most size - 2 characters, so the text is always terminated. NUL bytes
    // are copied like other characters. Returns false once the input is
    // exhausted, and (consuming nothing) when buffer is null or size < 3.
    bool readLine(char* buffer, int size);

    bool atEnd() const { return mEof; }

private:
    void fill();

    InputReader* mSource = nullptr;
    char mChunk[kChunkSize] = {};
    const char* mPos = mChunk;
    const char* mEnd = mChunk;
    bool mEof = true;
};

} // namespace XP
