/*
 * Converts the sample rate by weighing the input samples around each output instant with a
 * windowed sinc. setup() must come first: it derives the step, cut-off and kernel table from the
 * two rates. read() then walks the output frames, has fill() buffer the input each one needs, and
 * sums samples times kernel() values. The output index and the input buffer persist between calls,
 * so successive reads continue without a seam.
 */
#include "tools/zindra/Resampler.h"

#include <algorithm>
#include <cmath>

namespace ZindraTool
{

namespace
{

constexpr int kZeroCrossings = 32;
constexpr int kTableSteps = 256;
// Kaiser window shape: about 80 dB of stop-band rejection.
constexpr double kKaiserBeta = 8.0;
// The pass band ends a little below Nyquist to leave room for the transition.
constexpr double kPassBand = 0.95;
constexpr double kPi = 3.14159265358979323846;

// Sums the power series of the modified Bessel function I0, each term made from the one before,
// until a term no longer matters at 1e-12 of the sum.
double besselI0(double x)
{
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 40; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-12) break;
    }
    return sum;
}

} // namespace

void Resampler::setup(AudioReader& source, double outRate)
{
    mSource = &source;
    mStep = source.sampleRate() / outRate;
    // Going from 48000 to 44100, mStep is about 1.088, the cut-off 0.95 / 1.088 = 0.873 and the
    // half width ceil(32 / 0.873) = 37 input samples. Going up, the cut-off stays at 0.95 and the
    // half width is 34.
    mCutoff = kPassBand * std::min(1.0, 1.0 / mStep);
    mHalfWidth = static_cast<int>(std::ceil(kZeroCrossings / mCutoff));
    // The spare entries stay zero, so kernel() can read the entry after the last computed one.
    mTable.assign(static_cast<size_t>(mHalfWidth) * kTableSteps + 2, 0.0f);
    const double norm = besselI0(kKaiserBeta);
    for (size_t i = 0; i < mTable.size(); ++i)
    {
        const double x = double(i) / kTableSteps;
        const double u = x / mHalfWidth;
        if (u >= 1.0) break;
        const double sinc = x == 0.0 ? 1.0 : std::sin(kPi * mCutoff * x) / (kPi * mCutoff * x);
        const double window = besselI0(kKaiserBeta * std::sqrt(1.0 - u * u)) / norm;
        // Scaling by the cut-off keeps the gain near 1 however wide the kernel gets.
        mTable[i] = static_cast<float>(mCutoff * sinc * window);
    }
    mBuffer.assign(static_cast<size_t>(source.channels()), {});
    mBase = 0;
    mSourceDone = false;
    mOutIndex = 0;
    mOutTotal = static_cast<int64_t>(std::llround(double(source.frames()) / mStep));
}

float Resampler::kernel(double distance) const
{
    const double position = std::fabs(distance) * kTableSteps;
    const size_t index = static_cast<size_t>(position);
    // Outside the table the kernel is zero; the test also keeps the index + 1 read below in range.
    if (index + 1 >= mTable.size()) return 0.0f;
    const float frac = static_cast<float>(position - double(index));
    return mTable[index] + (mTable[index + 1] - mTable[index]) * frac;
}

// The end of the source is not a failure: true then means that all there is has been buffered.
bool Resampler::fill(int64_t upTo)
{
    const int64_t chunk = 4096;
    while (!mSourceDone && mBase + static_cast<int64_t>(mBuffer[0].size()) <= upTo)
    {
        const int64_t got = mSource->read(mChunk, chunk);
        if (got < 0) return false;
        if (got == 0)
        {
            mSourceDone = true;
            break;
        }
        for (size_t c = 0; c < mBuffer.size(); ++c)
            mBuffer[c].insert(mBuffer[c].end(), mChunk[c].begin(), mChunk[c].begin() + got);
    }
    return true;
}

int64_t Resampler::read(std::vector<std::vector<float>>& channels, int64_t count)
{
    channels.resize(mBuffer.size());
    for (auto& channel : channels)
        channel.resize(static_cast<size_t>(count));
    int64_t made = 0;
    while (made < count && mOutIndex < mOutTotal)
    {
        const double t = double(mOutIndex) * mStep; // position in input samples
        const int64_t centre = static_cast<int64_t>(std::floor(t));
        const int64_t first = centre - mHalfWidth + 1;
        const int64_t last = centre + mHalfWidth;
        if (!fill(last)) return -1;
        // Input already behind every later output's kernel is dropped now and then.
        if (first - mBase > 65536)
        {
            // `first` never moves back as the output advances, so nothing before it is needed
            // again. mBase moves by the same amount, which keeps j - mBase the right buffer index;
            // the large threshold makes this costly erase rare.
            const int64_t drop = first - mBase;
            for (auto& b : mBuffer)
                b.erase(b.begin(), b.begin() + drop);
            mBase = first;
        }
        const int64_t available = mBase + static_cast<int64_t>(mBuffer[0].size());
        for (size_t c = 0; c < mBuffer.size(); ++c)
        {
            double sum = 0.0;
            // Samples before the start or past the end of the input are left out of the sum, which
            // treats them as silence.
            for (int64_t j = std::max<int64_t>(first, 0); j <= last && j < available; ++j)
                sum += double(mBuffer[c][j - mBase]) * kernel(double(j) - t);
            channels[c][made] = static_cast<float>(sum);
        }
        ++made;
        ++mOutIndex;
    }
    return made;
}

} // namespace ZindraTool
