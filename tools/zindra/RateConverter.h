// Sample-rate conversion of a sound file while it is read, through libsoxr with its
// very-high-quality recipe (a linear-phase filter with a pass band to 91 % of the lower
// Nyquist frequency and about 170 dB of rejection). libsoxr removes its filter's own delay,
// so output sample n sits at the time of input sample n x source rate / output rate.
#pragma once

#include "tools/zindra/AudioFile.h"

#include <cstdint>
#include <string>
#include <vector>

struct soxr;

namespace ZindraTool
{

class RateConverter
{
public:
    RateConverter() = default;
    ~RateConverter();
    RateConverter(const RateConverter&) = delete;
    RateConverter& operator=(const RateConverter&) = delete;

    // Converts `source` (read from where it stands, normally its start) to `outRate`.
    // False with a reason when libsoxr refuses.
    bool setup(AudioReader& source, double outRate, std::string& error);
    // Frames at the new rate: round(source frames x outRate / source rate).
    int64_t frames() const { return mOutTotal; }
    // Up to `count` frames into channels[c][0...]; returns the frames made, 0 at the end,
    // -1 when the source could not be read or libsoxr failed.
    int64_t read(std::vector<std::vector<float>>& channels, int64_t count);

private:
    AudioReader* mSource = nullptr;
    soxr* mSoxr = nullptr;
    double mRatio = 1.0;                 // output frames per input frame
    int64_t mOutTotal = 0;               // frames() as the header promises
    int64_t mOutMade = 0;                // frames handed out so far
    int64_t mInRead = 0;                 // source frames read so far
    bool mSourceDone = false;            // the source has ended and libsoxr was told so
    bool mDrained = false;               // libsoxr has nothing more to give
    std::vector<std::vector<float>> mIn; // the last chunk read from the source ...
    size_t mPendingAt = 0;               // ... from this frame on ...
    size_t mPending = 0;                 // ... this many frames not yet taken by libsoxr
    std::vector<const float*> mInPointers;
    std::vector<float*> mOutPointers;
};

} // namespace ZindraTool
