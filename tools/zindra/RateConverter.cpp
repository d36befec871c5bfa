#include "tools/zindra/RateConverter.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>

namespace ZindraTool
{

namespace
{

// Source frames read per call into libsoxr.
constexpr int64_t kChunk = 4096;

} // namespace

RateConverter::~RateConverter()
{
    if (mSoxr != nullptr) soxr_delete(mSoxr);
}

bool RateConverter::setup(AudioReader& source, double outRate, std::string& error)
{
    if (mSoxr != nullptr) soxr_delete(mSoxr);
    mSoxr = nullptr;
    mSource = &source;
    mRatio = outRate / source.sampleRate();
    mOutTotal = static_cast<int64_t>(std::llround(double(source.frames()) * mRatio));
    mOutMade = mInRead = 0;
    mSourceDone = mDrained = false;
    mPending = mPendingAt = 0;
    const unsigned channels = static_cast<unsigned>(source.channels());
    // Deinterleaved floats both ways: the reader's layout and ours.
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    soxr_error_t failure = nullptr;
    mSoxr = soxr_create(source.sampleRate(), outRate, channels, &failure, &io, &quality, nullptr);
    if (mSoxr == nullptr || failure != nullptr)
    {
        error = std::string("cannot convert the sample rate: ") +
                (failure != nullptr ? failure : "libsoxr failed");
        if (mSoxr != nullptr) soxr_delete(mSoxr);
        mSoxr = nullptr;
        return false;
    }
    mInPointers.assign(channels, nullptr);
    mOutPointers.assign(channels, nullptr);
    return true;
}

int64_t RateConverter::read(std::vector<std::vector<float>>& channels, int64_t count)
{
    if (mSoxr == nullptr) return -1;
    const size_t n = mInPointers.size();
    channels.resize(n);
    for (auto& channel : channels)
        if (channel.size() < static_cast<size_t>(count)) channel.resize(static_cast<size_t>(count));
    int64_t made = 0;
    // Never more than the header's length; a file that ends early ends the output early.
    const int64_t wanted = std::min(count, mOutTotal - mOutMade);
    int idle = 0;
    while (made < wanted && !mDrained)
    {
        if (mPending == 0 && !mSourceDone)
        {
            const int64_t got = mSource->read(mIn, kChunk);
            if (got < 0) return -1;
            mSourceDone = got == 0;
            mPending = static_cast<size_t>(got);
            mPendingAt = 0;
            mInRead += got;
        }
        // Null input, once the file has ended, tells libsoxr to flush what it holds.
        const bool flushing = mSourceDone && mPending == 0;
        for (size_t c = 0; c < n; ++c)
        {
            mInPointers[c] = flushing ? nullptr : mIn[c].data() + mPendingAt;
            mOutPointers[c] = channels[c].data() + made;
        }
        size_t used = 0, done = 0;
        if (soxr_process(mSoxr, flushing ? nullptr : mInPointers.data(), mPending, &used,
                         mOutPointers.data(), static_cast<size_t>(wanted - made), &done) != nullptr)
            return -1;
        mPending -= used;
        mPendingAt += used;
        made += static_cast<int64_t>(done);
        if (flushing && done == 0) mDrained = true;
        // Neither input taken nor output made with room for both: libsoxr is stuck.
        idle = used == 0 && done == 0 ? idle + 1 : 0;
        if (idle > 2 && !flushing) return -1;
    }
    // The file may end before its header said; the output ends with what its input made.
    if (mDrained && made < wanted && mInRead >= mSource->frames())
    {
        // The whole file was there: pad the last fraction of a frame the filter rounds away.
        const int64_t pad = wanted - made;
        for (size_t c = 0; c < n; ++c)
            std::fill(channels[c].begin() + made, channels[c].begin() + made + pad, 0.0f);
        made += pad;
    }
    mOutMade += made;
    return made;
}

} // namespace ZindraTool
