// Builds Standard MIDI File bytes for tests: a header and tracks of timed events.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace smf
{

using Bytes = std::vector<uint8_t>;

inline void putBigEndian(Bytes& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void putVarLength(Bytes& out, uint32_t value)
{
    uint8_t groups[5];
    int count = 0;
    do
    {
        groups[count++] = value & 0x7F;
        value >>= 7;
    } while (value != 0);
    while (count-- > 0)
        out.push_back(static_cast<uint8_t>(groups[count] | (count > 0 ? 0x80 : 0)));
}

// One track's events; each add() takes the delta time in ticks and the raw event bytes
// (status included, or left out for running status).
class Track
{
public:
    Track& add(uint32_t delta, std::initializer_list<uint8_t> event)
    {
        putVarLength(mBody, delta);
        mBody.insert(mBody.end(), event);
        return *this;
    }
    Track& tempo(uint32_t delta, uint32_t microsPerQuarter)
    {
        putVarLength(mBody, delta);
        mBody.insert(mBody.end(), {0xFF, 0x51, 0x03});
        putBigEndian(mBody, microsPerQuarter, 3);
        return *this;
    }
    Track& end(uint32_t delta = 0) { return add(delta, {0xFF, 0x2F, 0x00}); }
    Track& raw(std::initializer_list<uint8_t> bytes)
    {
        mBody.insert(mBody.end(), bytes);
        return *this;
    }

    Bytes chunk() const
    {
        Bytes out = {'M', 'T', 'r', 'k'};
        putBigEndian(out, static_cast<uint32_t>(mBody.size()), 4);
        out.insert(out.end(), mBody.begin(), mBody.end());
        return out;
    }

private:
    Bytes mBody;
};

inline Bytes file(int format, uint16_t division, const std::vector<Track>& tracks)
{
    Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    putBigEndian(out, static_cast<uint32_t>(format), 2);
    putBigEndian(out, static_cast<uint32_t>(tracks.size()), 2);
    putBigEndian(out, division, 2);
    for (const Track& t : tracks)
    {
        const Bytes c = t.chunk();
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

// SMPTE division: 25 frames per second, 40 ticks per frame, so one tick is a millisecond.
constexpr uint16_t kMillisecondTicks = static_cast<uint16_t>((0x100 - 25) << 8 | 40);

} // namespace smf
