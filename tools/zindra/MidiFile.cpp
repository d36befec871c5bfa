/*
 * Reads a Standard MIDI File into memory, checks its header, and walks its chunks to collect
 * channel messages and tempo events with absolute tick positions. Seconds can only be filled in
 * once all tracks are read, because a tempo change in a later track also moves messages of earlier
 * ones. So parsing ends with a merge by tick, then the tempo map, then a time for each message.
 * The results are complete only when parse or load returns true; a failure part way can leave
 * messages without times.
 */
#include "tools/zindra/MidiFile.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace ZindraTool
{

namespace
{

// Larger files are not MIDI files anyone plays a voice along with.
constexpr size_t kMaxFileBytes = 64u << 20;
// Before the first tempo event: 120 beats per minute, half a second per quarter note.
constexpr uint32_t kDefaultMicrosPerQuarter = 500000;

// Shifts in one byte at a time, most significant first: 07 A1 20 gives 500000. The result holds 32
// bits, so at most four bytes fit, and the caller must have checked that they exist.
uint32_t readBigEndian(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

// A cursor over one chunk that never reads past its end.
class ByteReader
{
public:
    ByteReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    bool atEnd() const { return mPos >= mSize; }
    bool byte(uint8_t& out)
    {
        if (mPos >= mSize) return false;
        out = mData[mPos++];
        return true;
    }
    // A variable-length quantity: seven bits per byte, high bit set on all but the last,
    // at most four bytes.
    bool varLength(uint32_t& out)
    {
        out = 0;
        for (int i = 0; i < 4; ++i)
        {
            uint8_t b = 0;
            if (!byte(b)) return false;
            // The bytes 81 48 give (1 << 7) | 0x48 = 200. Four bytes yield at most 28 bits, so the
            // value cannot overflow; a fourth byte with its high bit set makes the call fail.
            out = (out << 7) | (b & 0x7F);
            if ((b & 0x80) == 0) return true;
        }
        return false;
    }
    bool skip(uint32_t count, const uint8_t** start = nullptr)
    {
        // Comparing with the bytes left, rather than adding count to mPos, avoids overflow. mPos
        // never passes mSize, so the subtraction cannot wrap.
        if (count > mSize - mPos) return false;
        if (start != nullptr) *start = mData + mPos;
        mPos += count;
        return true;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

} // namespace

bool MidiFile::load(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = "cannot open MIDI file " + path;
        return false;
    }
    std::vector<uint8_t> bytes;
    char chunk[65536];
    while (in)
    {
        in.read(chunk, sizeof(chunk));
        // The last read usually comes up short and sets the stream's fail state, yet its gcount
        // bytes still belong to the file. The size check after each chunk keeps a huge file from
        // being read whole.
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
        if (bytes.size() > kMaxFileBytes)
        {
            error = path + " is too large for a MIDI file";
            return false;
        }
    }
    if (in.bad())
    {
        error = "cannot read MIDI file " + path;
        return false;
    }
    if (!parse(bytes.data(), bytes.size(), error))
    {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool MidiFile::parse(const uint8_t* bytes, size_t size, std::string& error)
{
    mMessages.clear();
    mTempo.clear();
    mTempoEvents.clear();
    mFormat = 0;
    mTrackCount = 0;

    // The size test comes first, so an empty buffer is never dereferenced. It also guarantees the
    // 14 bytes that the fixed header reads below need, and keeps size - 8 from wrapping.
    if (size < 14 || std::equal(bytes, bytes + 4, "MThd") == false)
    {
        error = "not a Standard MIDI File";
        return false;
    }
    const uint32_t headerLength = readBigEndian(bytes + 4, 4);
    if (headerLength < 6 || headerLength > size - 8)
    {
        error = "damaged MIDI file header";
        return false;
    }
    mFormat = static_cast<int>(readBigEndian(bytes + 8, 2));
    const int declaredTracks = static_cast<int>(readBigEndian(bytes + 10, 2));
    const uint32_t division = readBigEndian(bytes + 12, 2);
    if (mFormat > 1)
    {
        error = "MIDI file format " + std::to_string(mFormat) + " is not supported (only 0 and 1)";
        return false;
    }
    if ((division & 0x8000) != 0)
    {
        // SMPTE time: frames per second (negative in the high byte) and ticks per frame.
        const int fps = -static_cast<int8_t>(division >> 8);
        const int ticksPerFrame = static_cast<int>(division & 0xFF);
        if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || ticksPerFrame == 0)
        {
            error = "bad SMPTE time division in MIDI file";
            return false;
        }
        const double framesPerSecond = fps == 29 ? 30000.0 / 1001.0 : fps; // 29.97 drop frame
        mSmpteSecondsPerTick = 1.0 / (framesPerSecond * ticksPerFrame);
    }
    else
    {
        if (division == 0)
        {
            error = "MIDI file has zero ticks per quarter note";
            return false;
        }
        mQuartersPerTick = 1.0 / division;
    }

    // Starts after the declared header length, so a header longer than six bytes is accepted and
    // its extra bytes are ignored. Fewer than eight bytes at the end of the file cannot hold a
    // chunk head and are ignored too.
    size_t pos = 8 + headerLength;
    while (pos + 8 <= size)
    {
        const uint8_t* chunk = bytes + pos;
        const uint32_t length = readBigEndian(chunk + 4, 4);
        if (length > size - pos - 8)
        {
            error = "truncated MIDI file";
            return false;
        }
        if (std::equal(chunk, chunk + 4, "MTrk"))
        {
            if (!readTrack(chunk + 8, length, mTrackCount, error)) return false;
            ++mTrackCount;
        }
        pos += 8 + length; // other chunk kinds are skipped
    }
    // Only too few tracks is an error; tracks beyond the declared count have already been read and
    // are kept.
    if (mTrackCount < declaredTracks)
    {
        error = "truncated MIDI file (" + std::to_string(mTrackCount) + " of " +
                std::to_string(declaredTracks) + " tracks)";
        return false;
    }

    // Each track was appended whole, so the list is not yet in time order. The stable sort keeps
    // messages of one track at the same tick in file order, and MidiFeed's cursor relies on the
    // resulting order of times.
    std::stable_sort(mMessages.begin(), mMessages.end(),
                     [](const Message& a, const Message& b)
                     { return a.tick != b.tick ? a.tick < b.tick : a.track < b.track; });
    buildTempoMap();
    for (Message& m : mMessages)
        m.seconds = secondsAt(m.tick);
    return true;
}

bool MidiFile::readTrack(const uint8_t* data, size_t size, int track, std::string& error)
{
    ByteReader in(data, size);
    int64_t tick = 0;
    uint8_t running = 0; // the status of the last channel message, for running status
    const auto fail = [&](const char* what)
    {
        error = std::string(what) + " in track " + std::to_string(track + 1);
        return false;
    };

    while (!in.atEnd())
    {
        uint32_t delta = 0;
        if (!in.varLength(delta)) return fail("bad event time");
        // Event times are stored as distances from the previous event, so the sum must also
        // advance for meta and system-exclusive events that add no message.
        tick += delta;
        uint8_t status = 0;
        if (!in.byte(status)) return fail("truncated event");

        if (status == 0xFF)
        {
            uint8_t type = 0;
            uint32_t length = 0;
            const uint8_t* body = nullptr;
            if (!in.byte(type) || !in.varLength(length) || !in.skip(length, &body))
                return fail("truncated meta event");
            // Anything after this event in the chunk is ignored; parse moves on by the chunk's
            // length, not by where reading stopped.
            if (type == 0x2F) // end of track
                return true;
            if (type == 0x51 && length == 3)
            {
                const uint32_t micros = readBigEndian(body, 3);
                // A tempo of zero would give every later tick the same time, so it is dropped and
                // the previous tempo goes on.
                if (micros > 0) mTempoEvents.emplace_back(tick, micros);
            }
            continue;
        }
        if (status == 0xF0 || status == 0xF7)
        {
            // System exclusive: a length, then the bytes; not passed on.
            uint32_t length = 0;
            if (!in.varLength(length) || !in.skip(length))
                return fail("truncated system-exclusive event");
            continue;
        }
        if (status > 0xF0) return fail("unknown event");

        Message message{};
        message.tick = tick;
        message.track = track;
        uint8_t first = 0;
        if (status < 0x80)
        {
            // Running status: the byte read is already the first data byte. Files that keep
            // running status across meta and system-exclusive events are accepted.
            if (running == 0) return fail("data byte without status");
            // After 90 3C 64, a delta time followed by 40 64 reads as 90 40 64: the byte 40
            // becomes the first data byte and 90 is reused.
            first = status;
            status = running;
        }
        else
        {
            running = status;
            if (!in.byte(first)) return fail("truncated channel message");
        }
        const int kind = status & 0xF0;
        // Program change and channel pressure carry one data byte, the other channel messages two.
        // For the short ones data[2] keeps its zero, so the high-bit check below passes.
        const int dataBytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
        message.data[0] = status;
        message.data[1] = first;
        if (dataBytes == 2 && !in.byte(message.data[2])) return fail("truncated channel message");
        if ((message.data[1] & 0x80) != 0 || (message.data[2] & 0x80) != 0)
            return fail("bad data byte");
        message.size = 1 + dataBytes;
        mMessages.push_back(message);
    }
    return true; // a track that ends without its end-of-track event
}

// Builds a list of stretches of constant tempo, each with its starting time. At 480 ticks per
// quarter, a change to 250000 microseconds at tick 960 starts at 1.0 s, since two quarters passed
// at the default tempo. Events must be sorted first, because each start is computed from the
// stretch before it.
void MidiFile::buildTempoMap()
{
    std::stable_sort(mTempoEvents.begin(), mTempoEvents.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    mTempo.clear();
    if (mSmpteSecondsPerTick > 0)
    {
        mTempo.push_back({0, mSmpteSecondsPerTick, 0.0});
        return;
    }
    const auto perTick = [&](uint32_t micros) { return mQuartersPerTick * micros * 1e-6; };
    mTempo.push_back({0, perTick(kDefaultMicrosPerQuarter), 0.0});
    for (const auto& [tick, micros] : mTempoEvents)
    {
        TempoChange& last = mTempo.back();
        const double seconds = last.seconds + double(tick - last.tick) * last.secondsPerTick;
        if (tick == last.tick)
            last.secondsPerTick = perTick(micros); // the later event at the same tick wins
        else
            mTempo.push_back({tick, perTick(micros), seconds});
    }
}

double MidiFile::secondsAt(int64_t tick) const
{
    if (mTempo.empty()) return 0.0;
    // Finds the first change after the tick, then steps back to the one in force; a tick exactly
    // on a change uses the new entry. Ticks must not be negative, or there would be no entry to
    // step back to.
    auto it = std::upper_bound(mTempo.begin(), mTempo.end(), tick,
                               [](int64_t t, const TempoChange& c) { return t < c.tick; });
    const TempoChange& change = *std::prev(it); // the first change is at tick 0
    return change.seconds + double(tick - change.tick) * change.secondsPerTick;
}

int64_t MidiFile::sampleOf(const Message& message, double sampleRate)
{
    // Rounds to the nearest sample instead of cutting off, so a time that lands just under a whole
    // sample through floating-point error still gets that sample.
    return static_cast<int64_t>(std::llround(message.seconds * sampleRate));
}

} // namespace ZindraTool
