#include "engine/PitchHistory.h"

#include <cmath>

namespace Kovra
{

PitchHistory::PitchHistory()
{
    for (int32_t i = 0; i < kCapacity; ++i)
    {
        mDetected[i].store(kNoPitch, std::memory_order_relaxed);
        mCorrected[i].store(kNoPitch, std::memory_order_relaxed);
    }
}

void PitchHistory::setSampleRate(double sampleRate)
{
    // At least one sample per column, so that columns close at any rate.
    const int32_t n = static_cast<int32_t>(sampleRate * kSeconds / kCapacity);
    mColumnLength = n < 1 ? 1 : n;
    mSamplesPerColumn.store(mColumnLength, std::memory_order_relaxed);
    clear();
}

void PitchHistory::blank()
{
    for (int32_t i = 0; i < kCapacity; ++i)
    {
        mDetected[i].store(kNoPitch, std::memory_order_relaxed);
        mCorrected[i].store(kNoPitch, std::memory_order_relaxed);
    }
}

void PitchHistory::clear()
{
    blank();
    mWriteIndex.store(0, std::memory_order_relaxed);
    mColumnCount.store(0, std::memory_order_release);
    mSampleInColumn = 0;
    mFirstDetected = kNoPitch;
    mFirstCorrected = kNoPitch;
}

void PitchHistory::closeColumn(double detected, double corrected)
{
    // A column holds the mean of its first and last sample only: cheap, and
    // enough for a graph of 180 columns.
    const int32_t w = mWriteIndex.load(std::memory_order_relaxed);
    const bool detectedSeen = mFirstDetected != kNoPitch && detected != kNoPitch;
    const bool correctedSeen = mFirstCorrected != kNoPitch && corrected != kNoPitch;
    mDetected[w].store(detectedSeen ? circularMean(mFirstDetected, detected) : kNoPitch,
                       std::memory_order_relaxed);
    mCorrected[w].store(correctedSeen ? circularMean(mFirstCorrected, corrected) : kNoPitch,
                        std::memory_order_relaxed);
    mWriteIndex.store(w + 1 == kCapacity ? 0 : w + 1, std::memory_order_release);
    mSampleInColumn = 0;
    mColumnCount.store(mColumnCount.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

double PitchHistory::circularMean(double a, double b)
{
    if (std::fabs(a - b) <= 6.0) return (a + b) / 2.0;
    // The two lie on either side of the wrap: average across it.
    double m = (a + b - 12.0) / 2.0;
    if (m < 0.0) m += 12.0;
    return m;
}

double PitchHistory::column(const std::atomic<double>* columns, int32_t i) const
{
    if (i < 0 || i >= kCapacity) return kNoPitch;
    int32_t k = mWriteIndex.load(std::memory_order_acquire) - 1 - i;
    if (k < 0) k += kCapacity;
    return columns[k].load(std::memory_order_relaxed);
}

} // namespace Kovra
