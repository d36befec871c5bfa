#pragma once
// A ring of past samples read by delay: get(0) is the newest value, get(k)
// the value pushed k pushes ago. Every value is stored twice, one ring length
// apart (plus one extra copy of the first slot), so the newest size() values
// always lie side by side in memory: reads never test for the wrap, and
// newest()[-k] walks back in time without index arithmetic.
//
// Owned by one thread at a time (the audio thread); resize() allocates, all
// other operations are allocation-free. A move (or swap) hands the storage
// to another owner without copying or freeing it.

#include "engine/DspMath.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace Kovra
{

class SampleHistory
{
public:
    SampleHistory() = default;
    SampleHistory(const SampleHistory&) = delete;
    SampleHistory& operator=(const SampleHistory&) = delete;
    // Moving hands the storage over whole: the read pointers point into the
    // heap block, which stays where it is. The source is left empty.
    SampleHistory(SampleHistory&& other) noexcept { swap(other); }
    SampleHistory& operator=(SampleHistory&& other) noexcept
    {
        swap(other);
        return *this;
    }
    void swap(SampleHistory& other) noexcept
    {
        std::swap(mSize, other.mSize);
        std::swap(mData, other.mData);
        std::swap(mNewest, other.mNewest);
        std::swap(mWrapAt, other.mWrapAt);
        std::swap(mFirstCopy, other.mFirstCopy);
    }

    // Grows to n slots (never shrinks). The contents are undefined until the
    // following clear(), which every caller makes.
    void resize(std::int64_t n);
    // All slots 0; the ring restarts at its first slot.
    void clear();

    std::int64_t size() const { return mSize; }

    // Needs a size of at least 1 (resize first).
    void push(double x) { mNewest = pushAfter(mNewest, x); }

    // push() for an owner that holds the newest slot in a local over a block
    // of samples and hands it back with setNewest() (see
    // CorrectionEngine::process): pushes x after the slot newest and
    // returns the slot x went to. Without kMayTurn, for one of the
    // pushesBeforeTurn(newest) pushes, it skips the test for the ring's
    // turn.
    template <bool kMayTurn = true> [[nodiscard]] double* pushAfter(double* newest, double x)
    {
        double* n = newest + 1;
        if (kMayTurn && n == mWrapAt) [[unlikely]]
        {
            *n = x;     // the copy read as get(-1) once the ring has turned
            n -= mSize; // the second copy of the first slot
        }
        *n = x;
        n[mFirstCopy] = x;
        return n;
    }
    std::int64_t pushesBeforeTurn(const double* newest) const { return mWrapAt - newest - 1; }
    double* newestSlot() { return mNewest; }
    void setNewest(double* newest) { mNewest = newest; }

    // The value pushed k pushes ago, -1 <= k < size(); get(-1) is the oldest.
    double get(std::int64_t k) const { return mNewest[-k]; }

    // p with p[-k] == get(k) for -1 <= k < size().
    const double* newest() const { return mNewest; }

    // The value at a fractional delay d (larger d is further in the past):
    // cubic interpolation between get(trunc(d)) and get(trunc(d) + 1).
    // Callers keep 1 <= d <= size() - 3.
    double readCubic(double d) const { return readCubic(mNewest, d); }
    // The same for the newest slot held by the owner (see pushAfter()).
    static double readCubic(const double* newest, double d)
    {
        const auto i = static_cast<std::int64_t>(d);
        const double f = d - static_cast<double>(i);
        const double* p = newest - i;
        return cubicInterpolate(p[1], p[0], p[-1], p[-2], f);
    }

private:
    std::int64_t mSize = 0;
    std::unique_ptr<double[]> mData; // 2 * mSize + 1 values
    // The newest value's second copy, in mData[mSize ... 2 * mSize - 1]; its
    // first copy lies mFirstCopy (-mSize) slots before it. A push reaching
    // mWrapAt (mData + 2 * mSize) starts again at the first slot.
    double* mNewest = nullptr;
    double* mWrapAt = nullptr;
    std::int64_t mFirstCopy = 0;
};

} // namespace Kovra
