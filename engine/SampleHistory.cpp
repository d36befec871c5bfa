/*
 * Sizes and zeroes the doubled ring that push() and the delay reads share; growing frees the old
 * block before the new one is allocated.
 */
#include "engine/SampleHistory.h"

#include <algorithm>

namespace Kovra
{

void SampleHistory::resize(std::int64_t n)
{
    if (n <= mSize) return;
    mData.reset();
    mData = std::make_unique<double[]>(static_cast<std::size_t>(2 * n + 1));
    mSize = n;
    clear();
}

void SampleHistory::clear()
{
    if (!mData) return;
    std::fill_n(mData.get(), 2 * mSize + 1, 0.0);
    mNewest = mData.get() + mSize;
    mWrapAt = mData.get() + 2 * mSize;
    mFirstCopy = -mSize;
}

} // namespace Kovra
