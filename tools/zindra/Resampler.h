// Sample-rate conversion of a sound file while it is read: band-limited interpolation with
// a Kaiser-windowed sinc kernel, 32 zero crossings on each side. When the rate goes down the
// kernel's cut-off goes down with it, so nothing above the new Nyquist frequency folds back.
#pragma once

#include "tools/zindra/AudioFile.h"

#include <cstdint>
#include <vector>

namespace ZindraTool
{

class Resampler
{
public:
    // Converts `source` (read from its start) to `outRate`.
    void setup(AudioReader& source, double outRate);
    // Frames at the new rate: round(source frames x outRate / source rate).
    int64_t frames() const { return mOutTotal; }
    // Up to `count` frames into channels[c][0...]; returns the frames made, 0 at the end,
    // -1 when the source could not be read.
    int64_t read(std::vector<std::vector<float>>& channels, int64_t count);

private:
    float kernel(double distance) const;
    bool fill(int64_t upTo); // read the source until input sample `upTo` is buffered

    AudioReader* mSource = nullptr;
    double mStep = 1.0;                      // input samples per output sample
    double mCutoff = 1.0;                    // of the input's Nyquist frequency
    int mHalfWidth = 32;                     // taps on each side, input samples
    std::vector<float> mTable;               // kernel at kTableSteps points per input sample
    std::vector<std::vector<float>> mBuffer; // input from sample mBase on
    std::vector<std::vector<float>> mChunk;
    int64_t mBase = 0;
    bool mSourceDone = false;
    int64_t mOutIndex = 0;
    int64_t mOutTotal = 0;
};

} // namespace ZindraTool
