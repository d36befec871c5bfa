#include "engine/InputMix.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kovra
{

namespace
{

double bound(double x)
{
    return std::clamp(x, -InputMix::kBound, InputMix::kBound);
}

// Bounds a run in place.
void boundAll(double* x, int frames)
{
    for (int i = 0; i < frames; ++i)
        x[i] = bound(x[i]);
}

#if defined(__SSE2__)
// Four frames of one channel: as two pairs of doubles, which of them are
// zero (one lane each, in frame order), and their bits.
struct Four
{
    __m128d first, second;
    __m128 zero;
    __m128i bits;
};

Four loadFour(const float* x)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x));
    const __m128 f = _mm_castsi128_ps(v);
    return {_mm_cvtps_pd(f), _mm_cvtps_pd(_mm_castsi128_ps(_mm_shuffle_epi32(v, 0xEE))),
            _mm_cmpeq_ps(f, _mm_setzero_ps()), v};
}

Four loadFour(const double* x)
{
    const __m128d a = _mm_loadu_pd(x), b = _mm_loadu_pd(x + 2), z = _mm_setzero_pd();
    const __m128 zero = _mm_shuffle_ps(_mm_castpd_ps(_mm_cmpeq_pd(a, z)),
                                       _mm_castpd_ps(_mm_cmpeq_pd(b, z)), _MM_SHUFFLE(2, 0, 2, 0));
    return {a, b, zero, _mm_or_si128(_mm_castpd_si128(a), _mm_castpd_si128(b))};
}

// Whether a run whose samples' bits, ORed together, are `bits` may hold a
// sample the bound moves. The OR's exponent field is at least every
// sample's, so a field below that of 2^99 (< kBound) in every lane means no
// sample reaches 2^99, nor does an average of two. NaN and infinity have
// the largest field. A run with a sample of magnitude 2 or more beside the
// usual smaller ones may be taken for one (the fields' bits mix): it is
// then bounded in a second pass, which changes nothing that is in range.
bool mayExceed(__m128i bits, float)
{
    const __m128i field = _mm_and_si128(bits, _mm_set1_epi32(0x7F800000));
    return _mm_movemask_epi8(_mm_cmpgt_epi32(field, _mm_set1_epi32((127 + 99 - 1) << 23))) != 0;
}

bool mayExceed(__m128i bits, double)
{
    // The same in the upper halves of the 64-bit lanes.
    const __m128i field = _mm_and_si128(bits, _mm_set1_epi64x(int64_t(0x7FF0000000000000)));
    const __m128i top = _mm_shuffle_epi32(field, _MM_SHUFFLE(3, 3, 1, 1));
    return _mm_movemask_epi8(_mm_cmpgt_epi32(top, _mm_set1_epi32((1023 + 99 - 1) << 20))) != 0;
}

// 0xF when all four lanes of a mask are set.
int lanes(__m128 mask)
{
    return _mm_movemask_ps(mask);
}
#endif

// The average, bounded, into out; whether any frame has exactly one
// channel at zero, and whether every left frame is zero.
template <typename Sample>
void averageBounded(const Sample* left, const Sample* right, double* out, int frames,
                    bool& oneSided, bool& leftSilent)
{
    int i = 0;
    bool one = false, silent = true;
#if defined(__SSE2__)
    const __m128d half = _mm_set1_pd(0.5);
    __m128 oneMask = _mm_setzero_ps(), silentMask = _mm_castsi128_ps(_mm_set1_epi32(-1));
    __m128i bits = _mm_setzero_si128();
    // The average unbounded, with what tells whether the bound may move
    // any of it.
    auto four = [&](int at)
    {
        const Four l = loadFour(left + at), r = loadFour(right + at);
        oneMask = _mm_or_ps(oneMask, _mm_xor_ps(l.zero, r.zero));
        silentMask = _mm_and_ps(silentMask, l.zero);
        bits = _mm_or_si128(_mm_or_si128(bits, l.bits), r.bits);
        _mm_storeu_pd(out + at, _mm_mul_pd(_mm_add_pd(l.first, r.first), half));
        _mm_storeu_pd(out + at + 2, _mm_mul_pd(_mm_add_pd(l.second, r.second), half));
    };
    for (; i + 8 <= frames; i += 8)
    {
        four(i);
        four(i + 4);
    }
    for (; i + 4 <= frames; i += 4)
        four(i);
    one = lanes(oneMask) != 0;
    silent = lanes(silentMask) == 0xF;
    if (mayExceed(bits, Sample())) boundAll(out, i);
#endif
    for (; i < frames; ++i)
    {
        const double l = double(left[i]), r = double(right[i]);
        out[i] = bound((l + r) * 0.5);
        one = one || ((l == 0.0) != (r == 0.0));
        silent = silent && l == 0.0;
    }
    oneSided = one;
    leftSilent = silent;
}

// One channel as itself, bounded, into out; whether every frame is zero.
template <typename Sample> bool singleBounded(const Sample* x, double* out, int frames)
{
    int i = 0;
    bool silent = true;
#if defined(__SSE2__)
    __m128 silentMask = _mm_castsi128_ps(_mm_set1_epi32(-1));
    __m128i bits = _mm_setzero_si128();
    auto four = [&](int at)
    {
        const Four v = loadFour(x + at);
        silentMask = _mm_and_ps(silentMask, v.zero);
        bits = _mm_or_si128(bits, v.bits);
        _mm_storeu_pd(out + at, v.first);
        _mm_storeu_pd(out + at + 2, v.second);
    };
    for (; i + 8 <= frames; i += 8)
    {
        four(i);
        four(i + 4);
    }
    for (; i + 4 <= frames; i += 4)
        four(i);
    silent = lanes(silentMask) == 0xF;
    if (mayExceed(bits, Sample())) boundAll(out, i);
#endif
    for (; i < frames; ++i)
    {
        const double v = double(x[i]);
        out[i] = bound(v);
        silent = silent && v == 0.0;
    }
    return silent;
}

} // namespace

template <typename Sample>
void InputMix::mixBounded(const Sample* left, const Sample* right, double* out, int frames)
{
    if (mWeight == 0.5)
    {
        // At rest on the average (neither count full then). Only frames
        // where exactly one channel is zero move the counts towards a
        // switch; without any, the counts only empty, and only when signal
        // comes. One channel passed as both has no such frame.
        if (left == right)
        {
            if (!singleBounded(left, out, frames)) mLeftQuiet = mRightQuiet = 0;
            return;
        }
        bool oneSided = false, leftSilent = false;
        averageBounded(left, right, out, frames, oneSided, leftSilent);
        if (!oneSided)
        {
            if (!leftSilent) mLeftQuiet = mRightQuiet = 0;
            return;
        }
    }
    else if (mWeight == 1.0 && mRightQuiet >= mHold && allZero(right, frames))
    {
        // The right channel silent all through, its rule settled: the left
        // one alone, whose count ends at 0 if it had any signal.
        if (!singleBounded(left, out, frames)) mLeftQuiet = 0;
        return;
    }
    else if (mWeight == 0.0 && mLeftQuiet >= mHold && allZero(left, frames))
    {
        if (!singleBounded(right, out, frames)) mRightQuiet = 0;
        return;
    }
    for (int i = 0; i < frames; ++i)
        out[i] = bound(mix(double(left[i]), double(right[i])));
}

template void InputMix::mixBounded<float>(const float*, const float*, double*, int);
template void InputMix::mixBounded<double>(const double*, const double*, double*, int);

} // namespace Kovra
