#include "engine/PitchTracker.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace Kovra
{

namespace
{
// trunc(v + 0.5), the rounding used for lags and counts (v >= 0).
std::int64_t roundHalfUp(double v)
{
    return static_cast<std::int64_t>(v + 0.5);
}

// A frequency limit held inside the searchable range; not-a-number counts as
// the lowest frequency.
double searchable(double hz)
{
    if (!(hz >= PeriodEstimator::kLowestFrequency)) return PeriodEstimator::kLowestFrequency;
    return std::min(hz, PeriodEstimator::kHighestFrequency);
}

// -3 dB at the corner: the input filter's quality factor, 10^(-3/20).
constexpr double kFilterQ = 0.7079457843841379;
// The input filter sits at 1.5 times the highest frequency searched for.
constexpr double kFilterRatio = 1.5;
// Candidates whose last two periods differ by more than this (relative to
// their peak) are not periodic enough.
constexpr double kAmdfLimit = 0.15;
// A span inside the range of the last estimate scores five times better.
constexpr double kContinuityBonus = 0.2;
// The score of "no candidate", and the AMDF of a signal below the gate.
constexpr double kNoScore = 999;
// How far around the last span the continuity search looks, and around half
// the winner the octave check looks.
constexpr std::int64_t kContinuityReach = 3;
constexpr std::int64_t kOctaveReach = 2;
} // namespace

// ---------------------------------------------------------------------------
// PeriodEstimator

void PeriodEstimator::setSampleRate(double fs)
{
    mSampleRate = fs;
    // Every history read reaches at most one sample beyond the span it looks
    // at, or half a span plus the shortest AMDF window, so the history holds
    // the longest span ever examined plus two samples: no read reaches a
    // slot that has already been overwritten with newer signal.
    mAmdfStep = static_cast<std::int64_t>(0.0001 * fs) + 1;
    mAmdfMinWindow = static_cast<std::int64_t>(0.005 * fs + 0.5);
    mLagCeiling = roundHalfUp(2 * fs / kLowestFrequency) + kContinuityReach;
    // One block of 32 more: the peak bound reads whole blocks, and the
    // oldest block of a search's reach may start up to 31 samples before it.
    mHistory.resize(std::max(mLagCeiling + 2, mAmdfMinWindow + mLagCeiling / 2 + 2) +
                    (std::int64_t{1} << kPeakShift));

    mFilter.setSampleRate(fs);
    mFilter.setLowpass(3300, kFilterQ);
    mGate = 0.001;
    mGateBits = belowBits(mGate);
    mMinLag = roundHalfUp(2 * fs / kHighestFrequency);
    mMaxLag = roundHalfUp(2 * fs / kLowestFrequency);
    mBurstWindow = static_cast<std::int64_t>(fs * 7 / 2400);
    mScoreExponent = 0.7369655941662062;
    // Per span: its score weight, and the ages within a quarter tone of half
    // the span, where a middle crossing must lie.
    mSpanWeight = std::make_unique<double[]>(static_cast<std::size_t>(mLagCeiling + 1));
    mMiddleRange = std::make_unique<MiddleRange[]>(static_cast<std::size_t>(mLagCeiling + 1));
    for (std::int64_t l = 0; l <= mLagCeiling; ++l)
    {
        const double half = l / 2.0;
        mSpanWeight[l] = std::pow(half, mScoreExponent);
        mMiddleRange[l] = {static_cast<std::int32_t>(half / kQuarterTone + 0.5),
                           static_cast<std::int32_t>(half * kQuarterTone + 0.5),
                           static_cast<std::int32_t>(std::max(mAmdfMinWindow, l / 2) / mAmdfStep)};
    }
    // Every sample a candidate reads lies within the half span and the AMDF
    // terms of the longest span, plus one for an odd span's mean.
    const std::int64_t maxTerms = mMiddleRange[mLagCeiling].mAmdfTerms;
    mPeakReach = mLagCeiling / 2 + std::max<std::int64_t>(maxTerms - 1, 0) * mAmdfStep + 2;
    std::int64_t blocks = 1;
    while (blocks < (mPeakReach >> kPeakShift) + 3)
        blocks *= 2;
    mBlockPeaks = std::make_unique<std::uint64_t[]>(static_cast<std::size_t>(blocks));
    mPeakMask = blocks - 1;
    mReachPeaks = std::make_unique<std::uint64_t[]>(static_cast<std::size_t>(blocks));
    reset();
}

void PeriodEstimator::reset()
{
    mHistory.clear();
    std::fill_n(mBlockPeaks.get(), mPeakMask + 1, 0);
    mPeaksDone = -1;
    mFilter.reset();
    mInput1 = mInput2 = 0;
    mEstimate = 0;
    mEstimateSpan = 0;
    mEstimateAt = -1;
    mLastLag = 0;
    mLastLagExpiry = kNever;
    mLastLagLow = 0;
    mLastLagHigh = 0;
    // Entry k starts at age burstWindow + k: old enough to pass the burst
    // check, and in rising order like real crossings.
    mNow = 0;
    for (int k = 0; k < kCrossings; ++k)
    {
        mRising[k] = mNow - (mBurstWindow + k);
        mFalling[k] = mRising[k];
    }
    updateBurstEnd();
    mLastSearch = mNow;
    mRisingCount = 0;
    mFallingCount = 0;
    mLastLoud = mNow;
    mLoudSeenTo = mNow;
}

void PeriodEstimator::setMinFrequency(double hz)
{
    mMaxLag = roundHalfUp(2 * mSampleRate / searchable(hz));
}

void PeriodEstimator::setMaxFrequency(double hz)
{
    hz = searchable(hz);
    mMinLag = roundHalfUp(2 * mSampleRate / hz);
    mFilter.setLowpass(kFilterRatio * hz, kFilterQ);
}

void PeriodEstimator::setGate(double dB)
{
    catchUpLoud(); // the samples so far count with the gate they came with
    mGate = std::pow(10.0, dB / 20);
    mGateBits = belowBits(mGate);
}

void PeriodEstimator::catchUpLoud()
{
    // The newest loud sample since mLoudSeenTo, back from the newest. Reads
    // reach back size() - 1 samples; a longer stretch without a loud one
    // keeps the old time, as far back as the present one: searches compare
    // the quiet stretch with spans of at most lagCeiling() < size() - 1
    // samples only, which it exceeds either way.
    const std::int64_t reach = std::min(mNow - mLoudSeenTo, mHistory.size() - 1);
    const double* p = mHistory.newest();
    for (std::int64_t k = 0; k < reach; ++k)
        if (!(magnitudeBits(p[-k]) < mGateBits))
        {
            mLastLoud = mNow - k;
            break;
        }
    mLoudSeenTo = mNow;
}

void PeriodEstimator::forgetLastLag()
{
    mLastLag = 0;
    mLastLagLow = 0;
    mLastLagHigh = 0;
    mLastLagExpiry = kNever;
}

void PeriodEstimator::updateBurstEnd()
{
    mBurstEnd = std::max(mRising[kBurstIndex], mFalling[kBurstIndex]) + mBurstWindow;
}

int PeriodEstimator::collectCandidates(const std::int64_t* times, std::int32_t n,
                                       std::int64_t quiet, std::int64_t* lags) const
{
    // Candidate spans end at an older crossing j and need a crossing near
    // their middle (within a quarter tone of half the span). Ages grow with
    // the index: the spans start at the first one long enough (at least the
    // shortest accepted, and longer than the quiet stretch), the first span
    // beyond the longest accepted ends the search, and the first crossing
    // old enough to be a middle one only moves on as j grows; crossing j
    // itself, at the age of the span, lies beyond the middle range and stops
    // the walk. A span without a middle crossing is written too but not
    // counted, so that no branch waits for the test.
    auto ageOf = [&](int k) { return mNow - times[k]; };
    const std::int64_t shortest = std::max(mMinLag, quiet + 1);
    int j = 2;
    while (j < n && ageOf(j) < shortest)
        ++j;
    int count = 0;
    int i = 1;
    for (; j < n; ++j)
    {
        const std::int64_t l = ageOf(j);
        if (l > mMaxLag) break;
        const MiddleRange& middle = mMiddleRange[l];
        // The walk moves on by none, one or two crossings nearly always:
        // both are looked at together, with no branch, and a loop takes the
        // rare rest (tracker_bench, noise: 22.0 against 24.3 ns per sample
        // with the loop alone). Slot i + 1 <= j + 1 < kCrossings.
        i += (ageOf(i) < middle.mLow) + (ageOf(i + 1) < middle.mLow);
        while (ageOf(i) < middle.mLow)
            ++i;
        lags[count] = l;
        count += ageOf(i) <= middle.mHigh;
    }
    return count;
}

bool PeriodEstimator::searchPeriod(std::int64_t* times, std::int32_t& count)
{
    // The burst check of every sample since the last search, all at once:
    // both lists were emptied at each of those samples up to mBurstEnd,
    // which only a search moves, and nothing else touches the counts.
    if (mLastSearch + 1 <= mBurstEnd)
    {
        mRisingCount = 0;
        mFallingCount = 0;
    }
    mLastSearch = mNow;

    // This sample's crossing becomes the newest; the oldest slot falls out.
    std::memmove(times + 1, times, (kCrossings - 1) * sizeof *times);
    times[0] = mNow;
    updateBurstEnd();
    auto ageOf = [&](int k) { return mNow - times[k]; };
    // Consecutive filtered samples inside the gate, this one included.
    const std::int64_t quiet = mNow - mLastLoud;

    // Early exits pay where most candidates lose: while no span is
    // remembered (noise, hiss, the start of a note). While a pitch is
    // followed, most candidates are close and an exit is rare, so the
    // second pass over the survivors and the bound would cost more than the
    // exits save (measured on the voice-like phrase: 15 % more for the
    // tracker). Either way the search chooses the same span.
    mBoundThisSearch = mSearch == Search::kBounded || (mSearch == Search::kAuto && mLastLag == 0);
    mPeaksReady = -1; // no block bound yet in this search
    double best = kNoScore;
    std::int64_t bestLag = 0;
    bool fromLast = false;
    const std::int32_t before = count;
    if (count < kCrossings - 1) ++count;
    const std::int32_t n = count;

    // The spans worth scoring first, then their scores, in the same order.
    std::int64_t lags[kCrossings];
    const int candidates = before >= 2 ? collectCandidates(times, n, quiet, lags) : 0;
    // The bound of the longest candidate covers every shorter one.
    if (mBoundThisSearch && candidates > 0) preparePeakBounds(amdfReach(lags[candidates - 1]));
    for (int c = 0; c < candidates; ++c)
        tryLag(lags[c], best, bestLag, fromLast);

    if (!fromLast)
    {
        // Continuity: the spans right around the last one, while it is
        // remembered and longer than the quiet stretch.
        if (mLastLag > quiet)
        {
            fromLast = false;
            const std::int64_t first = std::max(mLastLagLow, mLastLag - kContinuityReach);
            const std::int64_t last =
                std::min({mLastLag + kContinuityReach, mLastLagHigh, mLagCeiling});
            for (std::int64_t l = first; l <= last; ++l)
            {
                bool inRange = false;
                if (tryLag(l, best, bestLag, inRange)) fromLast = inRange;
            }
        }
        if (!fromLast)
        {
            // Octave check: the spans around half the winner, the octave
            // above, may win when they fit as well.
            const std::int64_t half = bestLag / 2;
            if (half > quiet && half >= mMinLag)
            {
                bool inRange = false;
                for (std::int64_t l = std::max(mMinLag, half - kOctaveReach);
                     l <= half + kOctaveReach; ++l)
                    tryLag(l, best, bestLag, inRange);
            }
        }
    }

    if (bestLag < 1) return false;

    // Place both ends of the span at the linear zero between their samples
    // when the span starts at a sign change.
    const double a = mHistory.get(bestLag);
    const double b = mHistory.get(bestLag + 1);
    const double c = mHistory.get(0);
    const double d = mHistory.get(1);
    double t = static_cast<double>(bestLag);
    if (a * b <= 0 && a != b) // a == b == 0 has no zero to place
        t = bestLag + a / (a - b) - c / (c - d);

    mEstimate = t / 2;
    mEstimateAt = mNow;
    mEstimateSpan = std::max(bestLag / 2, mAmdfMinWindow) + bestLag / 2;
    mLastLag = bestLag;
    mLastLagLow = static_cast<std::int64_t>(mEstimate / kQuarterTone + mEstimate + 0.5);
    mLastLagHigh = static_cast<std::int64_t>(kQuarterTone * mEstimate + mEstimate + 0.5);
    mLastLagExpiry = mLastLagHigh > 0 ? mNow + mLastLagHigh : kNever;

    // Crossings at or beyond the accepted span are forgotten.
    for (int k = 0; k < n; ++k)
    {
        if (ageOf(k) >= bestLag)
        {
            count = k;
            break;
        }
    }
    return true;
}

bool PeriodEstimator::tryLag(std::int64_t l, double& best, std::int64_t& bestLag,
                             bool& fromLast) const
{
    const bool inRange = mLastLagLow <= l && l <= mLastLagHigh;
    const double weight = mSpanWeight[l];
    // The verdict from a lower bound of the AMDF: the candidate cannot pass
    // the limit, or cannot beat the best score so far, when the bound already
    // fails. The score below is the same product of the same factors, and
    // rounding keeps the order of sums, products and quotients of numbers of
    // 0 or more, so a bound that fails proves that the full value fails.
    auto cannotWin = [&](double bound)
    {
        if (bound > kAmdfLimit) return true;
        const double w = inRange ? bound * kContinuityBonus : bound;
        return !(weight * w < best);
    };
    // About where the bound starts to fail: the smaller of the limit and the
    // AMDF at which the score would tie the best. Only a hint for when to
    // ask cannotWin(), which alone decides.
    const double beats = best / (weight * (inRange ? kContinuityBonus : 1.0));
    const double hint = beats < kAmdfLimit ? beats : kAmdfLimit;
    const double e = mBoundThisSearch ? boundedAmdf(l, hint, cannotWin) : amdf(l);
    if (!(e <= kAmdfLimit)) return false;
    const double w = inRange ? e * kContinuityBonus : e;
    const double score = weight * w;
    if (!(score < best)) return false;
    best = score;
    bestLag = l;
    fromLast = inRange;
    return true;
}

namespace
{
// Two doubles side by side: the differences and peaks of two terms are
// formed at once, while the sum still adds the terms one by one, in order.
using Pair = double __attribute__((vector_size(16)));
using PairBits = std::int64_t __attribute__((vector_size(16)));

Pair absOf(Pair v)
{
    const PairBits magnitude = {0x7fffffffffffffff, 0x7fffffffffffffff};
    return reinterpret_cast<Pair>(reinterpret_cast<PairBits>(v) & magnitude);
}

// The larger of a and b; b when they are equal. Peaks start at 0 and take
// magnitudes, so the order of the arguments does not matter to the result.
Pair maxOf(Pair a, Pair b)
{
    return b < a ? a : b;
}

// Sum and peaks of the AMDF terms r = 0 ... m - 1, term r reading a[-r *
// step] and b[-r * step]. A is the newest part of the history, B one period
// back; for an odd span B is the point between two samples, by their mean.
template <bool Odd>
void amdfTerms(const double* a, const double* b, std::int64_t step, std::int64_t m, double& sum,
               double& peakA, double& peakB)
{
    auto back = [](const double* q) { return Odd ? (q[0] + q[-1]) / 2 : q[0]; };
    Pair pa = {0, 0}, pb = {0, 0};
    double s = 0;
    std::int64_t r = 0;
    // Four terms a round, two by two; the sum still adds them in order.
    const std::int64_t pair = 2 * step;
    for (; r + 3 < m; r += 4)
    {
        const Pair va0 = {a[0], a[-step]};
        const Pair vb0 = {back(b), back(b - step)};
        const Pair va1 = {a[-pair], a[-pair - step]};
        const Pair vb1 = {back(b - pair), back(b - pair - step)};
        const Pair d0 = absOf(va0 - vb0);
        const Pair d1 = absOf(va1 - vb1);
        s += d0[0];
        s += d0[1];
        s += d1[0];
        s += d1[1];
        pa = maxOf(absOf(va0), pa);
        pb = maxOf(absOf(vb0), pb);
        pa = maxOf(absOf(va1), pa);
        pb = maxOf(absOf(vb1), pb);
        a -= 2 * pair;
        b -= 2 * pair;
    }
    for (; r + 1 < m; r += 2)
    {
        const Pair va = {a[0], a[-step]};
        const Pair vb = {back(b), back(b - step)};
        const Pair d = absOf(va - vb);
        s += d[0];
        s += d[1];
        pa = maxOf(absOf(va), pa);
        pb = maxOf(absOf(vb), pb);
        a -= pair;
        b -= pair;
    }
    double ma = std::max(pa[0], pa[1]), mb = std::max(pb[0], pb[1]);
    if (r < m)
    {
        const double va = a[0], vb = back(b);
        s += std::abs(va - vb);
        ma = std::max(ma, std::abs(va));
        mb = std::max(mb, std::abs(vb));
    }
    sum = s;
    peakA = ma;
    peakB = mb;
}

// Whether the AMDF terms of amdfTerms prove, part way, that the candidate
// loses: every sixteen terms, once a lower bound of the whole sum passes the
// hint (a sum near where the bound starts to fail), cannotWin() is asked
// about that bound over scaleBound (m times a bound of the peaks); the hint
// only saves divisions, cannotWin() alone decides. On noise the bound fails
// after about 40 % of the terms, at a point that varies from candidate to
// candidate; asking every sixteen terms rather than every four leaves fewer
// exits to guess (tracker_bench, noise: 18.6 against 21.6 ns per sample).
//
// The terms are the very terms of the full sum, added in four lanes so that
// the additions need not wait for one another (18.6 against 19.3 ns per
// sample with one chain). The lanes add up other groupings than the full
// sum, whose rounding may differ, but each addition of numbers of 0 or
// more rounds by at most a relative 2^-53 (and none when the sum is
// subnormal), so m < 2^20 additions stay within 2^-31 of the exact sums
// either way, and the lanes' total times 1 - 2^-30 is a lower bound of the
// full sum as it is rounded.
template <bool Odd, typename Verdict>
bool losesEarly(const double* a, const double* b, std::int64_t step, std::int64_t m,
                double scaleBound, double hint, Verdict cannotWin)
{
    constexpr double kSlack = 1 - 0x1p-30;
    auto back = [](const double* q) { return Odd ? (q[0] + q[-1]) / 2 : q[0]; };
    Pair s0 = {0, 0}, s1 = {0, 0};
    const std::int64_t pair = 2 * step;
    for (std::int64_t r = 0; r + 15 < m; r += 16)
    {
        for (int k = 0; k < 4; ++k)
        {
            const Pair va0 = {a[0], a[-step]};
            const Pair vb0 = {back(b), back(b - step)};
            const Pair va1 = {a[-pair], a[-pair - step]};
            const Pair vb1 = {back(b - pair), back(b - pair - step)};
            s0 += absOf(va0 - vb0);
            s1 += absOf(va1 - vb1);
            a -= 2 * pair;
            b -= 2 * pair;
        }
        const double total = (s0[0] + s0[1]) + (s1[0] + s1[1]);
        if (total > hint && cannotWin(total * kSlack / scaleBound)) return true;
    }
    return false;
}
} // namespace

double PeriodEstimator::amdf(std::int64_t l) const
{
    // The window is half the span, at least 5 ms, read every mAmdfStep
    // samples.
    const std::int64_t half = l / 2;
    const std::int64_t m = mMiddleRange[l].mAmdfTerms;
    const double* now = mHistory.newest();
    double sum = 0, peakA = 0, peakB = 0;
    if (l % 2 == 0)
        amdfTerms<false>(now, now - half, mAmdfStep, m, sum, peakA, peakB);
    else
        amdfTerms<true>(now, now - half, mAmdfStep, m, sum, peakA, peakB);
    // Normalised by the louder of the two periods; below the gate (or with
    // no terms at all) there is nothing to compare.
    if (peakA >= mGate && peakB >= mGate)
        return sum / (std::max(peakA, peakB) * static_cast<double>(m));
    return kNoScore;
}

std::int64_t PeriodEstimator::amdfReach(std::int64_t l) const
{
    // Back to the last term of the older period, and the sample before it
    // for an odd span's mean.
    return l / 2 + (mMiddleRange[l].mAmdfTerms - 1) * mAmdfStep + 2;
}

void PeriodEstimator::preparePeakBounds(std::int64_t reach) const
{
    constexpr std::int64_t kBlock = std::int64_t{1} << kPeakShift;
    const std::int64_t newest = mNow >> kPeakShift; // the block being filled
    const std::int64_t blocks = newest - ((mNow - reach + 1) >> kPeakShift);
    if (mPeaksReady < 0)
    {
        // The whole blocks completed since they were last needed, each once
        // (the ones beyond the reach are of no use any more).
        const std::int64_t oldest = (mNow - mPeakReach + 1) >> kPeakShift;
        for (std::int64_t k = std::max(mPeaksDone + 1, oldest); k < newest; ++k)
        {
            std::uint64_t peak = 0;
            const double* p = mHistory.newest() - (mNow - (k * kBlock + kBlock - 1));
            for (std::int64_t i = 0; i < kBlock; ++i)
                peak = std::max(peak, magnitudeBits(p[-i]));
            mBlockPeaks[k & mPeakMask] = peak;
        }
        mPeaksDone = std::max(mPeaksDone, newest - 1);
        // The newest block so far, by the last 32 samples: some of them lie
        // in the block before, which every longer bound takes in anyway, and
        // a fixed count keeps the loop free of a guess at its length.
        std::uint64_t peak = 0;
        for (std::int64_t i = 0; i < kBlock; ++i)
            peak = std::max(peak, magnitudeBits(mHistory.get(i)));
        mReachPeaks[0] = peak;
        mPeaksReady = 0;
    }
    for (std::int64_t k = mPeaksReady + 1; k <= blocks; ++k)
        mReachPeaks[k] = std::max(mReachPeaks[k - 1], mBlockPeaks[(newest - k) & mPeakMask]);
    mPeaksReady = std::max(mPeaksReady, blocks);
}

double PeriodEstimator::peakBound(std::int64_t reach) const
{
    const std::int64_t blocks = (mNow >> kPeakShift) - ((mNow - reach + 1) >> kPeakShift);
    // Prepared up to the longest candidate; the continuity and octave
    // checks may look a little further.
    if (blocks > mPeaksReady) [[unlikely]]
        preparePeakBounds(reach);
    return std::bit_cast<double>(mReachPeaks[blocks]);
}

template <typename Verdict>
double PeriodEstimator::boundedAmdf(std::int64_t l, double hint, Verdict cannotWin) const
{
    // The terms of amdf(l), with an exit once they prove that l loses. A
    // bound of the peaks below the gate already proves it.
    const std::int64_t half = l / 2;
    const std::int64_t m = mMiddleRange[l].mAmdfTerms;
    const double peak = peakBound(amdfReach(l));
    if (!(peak >= mGate)) return kNoScore;
    const double scaleBound = peak * static_cast<double>(m);
    // A little below the sum at the hint, so that rounding never hides a
    // sum at which the bound already fails.
    const double sumHint = hint * scaleBound * (1 - 1e-9);
    const double* now = mHistory.newest();
    const bool loses =
        l % 2 == 0
            ? losesEarly<false>(now, now - half, mAmdfStep, m, scaleBound, sumHint, cannotWin)
            : losesEarly<true>(now, now - half, mAmdfStep, m, scaleBound, sumHint, cannotWin);
    // A candidate that may win is scored in full, exactly as amdf(l) does.
    return loses ? kNoScore : amdf(l);
}

// ---------------------------------------------------------------------------
// PitchTracker

void PitchTracker::setSampleRate(double fs)
{
    PeriodEstimator::setSampleRate(fs);
    mSettleCycles = 2;
    mHoldCycles = 2;
    reset();
}

void PitchTracker::reset()
{
    PeriodEstimator::reset();
    drop();
    mNextTimed = std::min(mDropAt, lastLagExpiry());
}

void PitchTracker::timedEvents(std::int64_t t)
{
    if (t >= mDropAt) drop();
    if (t >= lastLagExpiry()) forgetLastLag();
    mNextTimed = std::min(mDropAt, lastLagExpiry());
}

void PitchTracker::drop()
{
    mCandidate = 0;
    mAgeOrigin = 0;
    mDropAt = kNever;
    mPeriod = 0;
    updateSettleAge();
}

void PitchTracker::setSpeed(int s)
{
    mSettleCycles = std::max<std::int64_t>(s, 2);
    mHoldCycles = std::max<std::int64_t>(2 * static_cast<std::int64_t>(s), 1);
    updateSettleAge();
}

void PitchTracker::updateSettleAge()
{
    mSettleAge = static_cast<std::int64_t>(mCandidate * static_cast<double>(mSettleCycles));
    // Published once the age reaches the settling age; publishing the same
    // candidate again changes nothing.
    mPublishAt = mCandidate > 0 ? mAgeOrigin + mSettleAge : kNever;
}

void PitchTracker::follow(double e)
{
    const bool jumped =
        mCandidate == 0 || std::max(e, mCandidate) / std::min(e, mCandidate) >= kQuarterTone;
    mCandidate = e;
    const auto hold =
        static_cast<std::int64_t>(static_cast<double>(mHoldCycles) * e * kFiveCents + 0.5);
    mDropAt = now() + hold;
    // The pitch jumped: settling starts again, from the span of the estimate.
    if (jumped) mAgeOrigin = now() - estimateSpan();
    updateSettleAge();
}

} // namespace Kovra
