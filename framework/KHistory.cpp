/*
 * Reduces two sample streams to per-column extremes in a ring that other threads can read while it
 * is being written. Samples gather in plain members that belong to the writer; closeColumn() moves
 * them into the ring and then publishes the new position, and get() counts back from that
 * position. setup() swaps in a ring of another width, parks the old one and starts afresh through
 * clear().
 */
#include "framework/KHistory.h"

#include <cstddef>

namespace Kovra
{

static_assert(std::atomic<double>::is_always_lock_free && std::atomic<int32_t>::is_always_lock_free,
              "the audio thread publishes columns without a lock");

KHistory::Ring::Ring(int columns)
    : mColumns(columns), mValues(new std::atomic<double>[std::size_t(columns) * kValuesPerColumn]())
{
}

KHistory::Ring::~Ring()
{
    delete[] mValues;
}

KHistory::~KHistory()
{
    // mRing names this same ring, so it must not be deleted a second time. Readers must have
    // stopped before this point.
    delete mWriterRing;
    while (mRetired != nullptr)
    {
        Ring* older = mRetired->mOlder;
        delete mRetired;
        mRetired = older;
    }
}

void KHistory::setup(int columns, double seconds, double sampleRate)
{
    if (columns < 0) columns = 0;
    const int current = mWriterRing != nullptr ? mWriterRing->mColumns : 0;
    if (columns != current)
    {
        // The new ring is whole (zeroed) before readers can see it.
        Ring* ring = columns > 0 ? new Ring(columns) : nullptr;
        mRing.store(ring, std::memory_order_release);
        if (mWriterRing != nullptr)
        {
            mWriterRing->mOlder = mRetired;
            mRetired = mWriterRing;
        }
        mWriterRing = ring;
    }
    // For example 500 columns over 5 seconds at 48000 samples per second give 240000 / 500 = 480
    // samples per column.
    const double span = columns > 0 ? seconds * sampleRate / columns : 0.0;
    // NaN, infinities and spans below one sample all give one sample.
    if (!(span >= 1.0))
        mSamplesPerColumn = 1;
    else if (span >= double(INT32_MAX))
        mSamplesPerColumn = INT32_MAX;
    else
        mSamplesPerColumn = int32_t(span);
    // Needed even when the ring is kept, since its old columns may cover a different number of
    // samples each.
    clear();
}

void KHistory::clear()
{
    if (mWriterRing != nullptr)
    {
        const std::size_t count = std::size_t(mWriterRing->mColumns) * kValuesPerColumn;
        for (std::size_t i = 0; i < count; ++i)
            mWriterRing->mValues[i].store(0.0, std::memory_order_relaxed);
        mWriterRing->mWriteIndex.store(0, std::memory_order_release);
    }
    mWriteIndex = 0;
    restartColumn();
}

void KHistory::restartColumn()
{
    mCurMinA = kOpenExtreme;
    mCurMaxA = -kOpenExtreme;
    mCurMinB = kOpenExtreme;
    mCurMaxB = -kOpenExtreme;
    mSampleInColumn = 0;
}

void KHistory::closeColumn()
{
    Ring* ring = mWriterRing;
    if (ring != nullptr)
    {
        std::atomic<double>* column = ring->mValues + std::size_t(mWriteIndex) * kValuesPerColumn;
        column[0].store(mCurMinA, std::memory_order_relaxed);
        column[1].store(mCurMaxA, std::memory_order_relaxed);
        column[2].store(mCurMinB, std::memory_order_relaxed);
        column[3].store(mCurMaxB, std::memory_order_relaxed);
        if (++mWriteIndex >= ring->mColumns) mWriteIndex = 0;
        // Release: a reader that sees the new position sees the column.
        ring->mWriteIndex.store(mWriteIndex, std::memory_order_release);
        // Counted last, so a view that sees the new count also finds the write position already
        // moved on.
        mColumnCount.fetch_add(1, std::memory_order_release);
    }
    // Runs without a ring too; otherwise mSampleInColumn would keep growing with every push().
    restartColumn();
}

int KHistory::getColumns() const
{
    const Ring* ring = mRing.load(std::memory_order_acquire);
    return ring != nullptr ? ring->mColumns : 0;
}

bool KHistory::get(int i, double& minA, double& maxA, double& minB, double& maxB) const
{
    minA = maxA = minB = maxB = 0.0;
    // Loaded once, so that the bounds check, the position and the values all belong to one ring
    // even if setup() swaps it meanwhile.
    const Ring* ring = mRing.load(std::memory_order_acquire);
    if (ring == nullptr || i < 0 || i >= ring->mColumns) return false;
    // With 4 columns and write position 1, i = 0 reads column 0, and i = 2 gives -2, which wraps
    // to column 2. Columns not yet written since clear() read as zeros.
    int index = ring->mWriteIndex.load(std::memory_order_acquire) - 1 - i;
    if (index < 0) index += ring->mColumns;
    const std::atomic<double>* column = ring->mValues + std::size_t(index) * kValuesPerColumn;
    minA = column[0].load(std::memory_order_relaxed);
    maxA = column[1].load(std::memory_order_relaxed);
    minB = column[2].load(std::memory_order_relaxed);
    maxB = column[3].load(std::memory_order_relaxed);
    return true;
}

} // namespace Kovra
