#pragma once
// The pitch tracker: follows the period of a monophonic input one sample at
// a time, with no look-ahead.
//
// PeriodEstimator low-pass filters the input and remembers when the latest
// rising and falling zero crossings happened. At each crossing it looks back
// for a span of two equal periods: an older crossing of the same direction
// with another one near the middle of the span. Each such span is checked by
// a normalised average magnitude difference (AMDF) between the last period
// and the one before; the best score wins. Longer spans score worse (by 5/3
// per doubling), a span near the previous estimate scores five times better,
// and a span at half the winner (the octave above) gets a chance to win. The
// winner becomes a fractional period, its ends placed at the linear zero
// crossings between samples.
//
// PitchTracker stabilises the estimates: it publishes a period only after
// the estimates have stayed within a quarter tone for settleCycles periods,
// and drops it when no estimate arrives for holdCycles periods (stretched by
// five cents).
//
// Audio thread only. setSampleRate() allocates; everything else is
// allocation-free. Lags, spans and ages are counted in samples.

#include "engine/DspMath.h"
#include "engine/LowpassBiquad.h"
#include "engine/SampleHistory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace Kovra
{

class PeriodEstimator
{
public:
    // A quarter tone, 2^(1/24): the tolerance ratio between periods.
    static constexpr double kQuarterTone = 1.029302236643492;
    // The range the frequency limits are held in, Hz.
    static constexpr double kLowestFrequency = 15;
    static constexpr double kHighestFrequency = 2200;
    // Slots for the latest crossings of each direction; up to 23 are in use.
    static constexpr int kCrossings = 24;
    // A sample time that never comes.
    static constexpr std::int64_t kNever = INT64_MAX;

    PeriodEstimator() = default;
    PeriodEstimator(const PeriodEstimator&) = delete;
    PeriodEstimator& operator=(const PeriodEstimator&) = delete;
    // Moves hand the buffers over without allocating or freeing: a tracker
    // set up off the audio thread can be swapped into a running engine.
    PeriodEstimator(PeriodEstimator&&) noexcept = default;
    PeriodEstimator& operator=(PeriodEstimator&&) noexcept = default;

    // Sizes the history, designs the input filter, sets the default limits
    // (15 ... 2200 Hz) and gate (-60 dB), then reset().
    void setSampleRate(double fs);
    // Back to the state without signal; the settings stay.
    void reset();

    // The lowest frequency searched for (held in 15 ... 2200 Hz): sets the
    // longest accepted two-period span.
    void setMinFrequency(double hz);
    // The highest frequency searched for (held in 15 ... 2200 Hz): sets the
    // shortest accepted span and puts the input filter at 1.5 times it.
    void setMaxFrequency(double hz);
    // Signals whose filtered peaks stay below this level are not analysed.
    void setGate(double dB);

    // One input sample; afterwards estimate() is the period found at this
    // sample, or 0. True when there is one. Inline below: it runs for every input sample.
    [[gnu::always_inline]] inline bool analyse(double x);

    double estimate() const { return mNow == mEstimateAt ? mEstimate : 0; }
    // Samples of signal the estimate rests on.
    std::int64_t estimateSpan() const { return mNow == mEstimateAt ? mEstimateSpan : 0; }
    // The two-period span of the last estimate while it is remembered; 0 = none.
    std::int64_t lastLag() const { return mLastLag; }
    std::int64_t minLag() const { return mMinLag; }
    std::int64_t maxLag() const { return mMaxLag; }
    // The longest span any search examines: the span of the lowest frequency
    // limit plus the reach of the search around the previous span.
    std::int64_t lagCeiling() const { return mLagCeiling; }
    std::int64_t historySize() const { return mHistory.size(); }
    double gate() const { return mGate; }
    double sampleRate() const { return mSampleRate; }
    // The sample clock: the number of samples analysed since the reset.
    std::int64_t now() const { return mNow; }

    // How candidates are scored. Every mode chooses the same spans; kFull is
    // the reference the others are tested against.
    enum class Search
    {
        kFull,    // every candidate's AMDF in full
        kBounded, // given up as soon as part of the AMDF proves it loses
        kAuto,    // kBounded while no span is remembered, else kFull (default)
    };
    void setSearch(Search search) { mSearch = search; }

    // The state analysis changes every sample, for an owner that holds it
    // in locals over a block of samples (see CorrectionEngine::process), so
    // that it stays in registers: running() hands it out and resume() takes
    // it back; in between, only the overloads that take it may run. Such an
    // owner keeps the input samples itself (it passes the last two with
    // each sample) and hands the last two back with setInputs().
    struct Running
    {
        double* newest;   // the history's newest slot
        std::int64_t now; // the sample clock
    };
    Running running() { return {mHistory.newestSlot(), mNow}; }
    // The samples the overloads that take r can analyse before the
    // history's ring turns: their pushes may skip the test for it.
    std::int64_t pushesBeforeTurn(const Running& r) const
    {
        return mHistory.pushesBeforeTurn(r.newest);
    }
    void resume(const Running& r)
    {
        mHistory.setNewest(r.newest);
        mNow = r.now;
    }
    // The last input sample and the one before.
    double input1() const { return mInput1; }
    double input2() const { return mInput2; }
    void setInputs(double input1, double input2)
    {
        mInput1 = input1;
        mInput2 = input2;
    }

protected:
    // analyse() without forgetting the last span when its time is up: the
    // caller sees to that (forgetLastLag() at lastLagExpiry()).
    [[gnu::always_inline]] inline bool analyseSample(double x);
    // The same on the owner's state, x1 and x2 the last two inputs.
    // Without kMayTurn, for one of pushesBeforeTurn(r) samples.
    template <bool kMayTurn = true>
    [[gnu::always_inline]] inline bool analyseSample(Running& r, double x, double x1, double x2);
    std::int64_t lastLagExpiry() const { return mLastLagExpiry; }
    void forgetLastLag();
    // Brings mLastLoud up to the present.
    void catchUpLoud();

private:
    // The search at a crossing of one direction; times[k] is the sample time
    // of the k-th latest crossing of that direction.
    // True when it produced an estimate.
    bool searchPeriod(std::int64_t* times, std::int32_t& count);
    // The spans of the candidate search, shortest first, into lags; returns
    // how many. times and n: the crossings of the search's direction.
    int collectCandidates(const std::int64_t* times, std::int32_t n, std::int64_t quiet,
                          std::int64_t* lags) const;
    void updateBurstEnd();
    // Scores span l and keeps it in best/bestLag when it beats them; returns
    // whether it did and tells in fromLast whether l earned the bonus.
    bool tryLag(std::int64_t l, double& best, std::int64_t& bestLag, bool& fromLast) const;

    // The normalised magnitude difference between the last l/2 samples and
    // the l/2 before them (0 = identical periods), or 999 below the gate.
    double amdf(std::int64_t l) const;
    // amdf(l), or 999 as soon as a lower bound b of it makes cannotWin(b)
    // true, which must then hold for amdf(l) too. hint: about the AMDF from
    // which cannotWin() holds, to ask it only near there.
    template <typename Verdict>
    double boundedAmdf(std::int64_t l, double hint, Verdict cannotWin) const;
    // A bound for the magnitude of every filtered sample of the last reach
    // samples, reach at most mPeakReach: the largest block peak of the
    // blocks they lie in (the newest block by its last 32 samples).
    double peakBound(std::int64_t reach) const;
    // Makes peakBound() ready for reaches up to reach.
    void preparePeakBounds(std::int64_t reach) const;
    // The samples the AMDF of span l reads, back from the newest.
    std::int64_t amdfReach(std::int64_t l) const;

    double mSampleRate = 0;
    // log2(5/3): a candidate's score grows by 5/3 for every doubling of its span.
    double mScoreExponent = 0.7369655941662062;
    LowpassBiquad mFilter;  // its design; the state lives in mInput1, mInput2 and the history
    double mInput1 = 0;     // the last input sample
    double mInput2 = 0;     // the one before
    SampleHistory mHistory; // filtered samples
    double mGate = 0.001;   // linear
    std::uint64_t mGateBits = belowBits(0.001); // for |y| < gate on bit patterns
    std::int64_t mMinLag = 0;
    std::int64_t mMaxLag = 0;
    std::int64_t mLagCeiling = 0;

    // The last estimate and its span; they belong to the sample at time
    // mEstimateAt only.
    double mEstimate = 0;
    std::int64_t mEstimateSpan = 0;
    std::int64_t mEstimateAt = -1;
    // The span of the last estimate and the range around it that earns the
    // continuity bonus, forgotten lastLagHigh samples after the estimate: at
    // the sample time mLastLagExpiry.
    std::int64_t mLastLag = 0;
    std::int64_t mLastLagExpiry = kNever;
    std::int64_t mLastLagLow = 0;
    std::int64_t mLastLagHigh = 0;

    // Eight crossings of one direction within the burst window (a crossing
    // rate above 2400 Hz: noise or hiss) empty both lists. The eighth-latest
    // crossings only change at a crossing, so the time up to which the check
    // fires is worked out there.
    static constexpr int kBurstIndex = 7;
    std::int64_t mBurstWindow = 0; // trunc(7/2400 s), about 2.9 ms
    std::int64_t mBurstEnd = 0;    // the lists are emptied at samples up to this time
    std::int64_t mLastSearch = 0;  // time of the last search (or reset)
    // The last filtered sample outside the gate: mNow - mLastLoud is the
    // number of consecutive samples inside it. Only a search reads it, so
    // it is brought up to date there, from the history (catchUpLoud()),
    // instead of a test at every sample (217.5 against 214.1 instructions per
    // sample, the correction engine on the voice at 44.1 kHz): as of the
    // sample time mLoudSeenTo.
    std::int64_t mLastLoud = 0;
    std::int64_t mLoudSeenTo = 0;
    Search mSearch = Search::kAuto;
    // The largest magnitude (its bits) of the filtered samples of each whole
    // block of 32 sample times, in a ring that covers the reach of a search
    // (the samples of the longest span's AMDF, back from the newest). Blocks
    // are worked out when a search first needs them, once each. A search
    // takes the running maxima back from the newest block, up to the reach of
    // its longest candidate: mReachPeaks[k] covers the k blocks before the
    // newest as well (ready up to k = mPeaksReady, -1 before the first).
    static constexpr int kPeakShift = 5;
    std::unique_ptr<std::uint64_t[]> mBlockPeaks;
    std::int64_t mPeakMask = 0;
    std::int64_t mPeakReach = 0;
    mutable std::int64_t mPeaksDone = -1; // the newest block worked out
    std::unique_ptr<std::uint64_t[]> mReachPeaks;
    mutable std::int64_t mPeaksReady = -1;
    // Whether this search bounds its candidates (see searchPeriod).
    bool mBoundThisSearch = false;
    std::int64_t mAmdfStep = 1;      // AMDF decimation: 0.1 ms, plus one
    std::int64_t mAmdfMinWindow = 0; // shortest AMDF window: 5 ms
    // For every span l up to the ceiling, computed once: (l/2)^scoreExponent,
    // the crossing ages that count as the middle of the span (half the span
    // divided and multiplied by a quarter tone, each rounded), and the
    // number of AMDF terms, max(amdfMinWindow, l/2) / amdfStep.
    struct MiddleRange
    {
        std::int32_t mLow, mHigh;
        std::int32_t mAmdfTerms;
    };
    std::unique_ptr<double[]> mSpanWeight;
    std::unique_ptr<MiddleRange[]> mMiddleRange;

    // Crossings are kept as sample times: the age of a crossing is
    // mNow - time, so ages need no per-sample update.
    std::int64_t mNow = 0;
    std::int64_t mRising[kCrossings] = {};
    std::int32_t mRisingCount = 0; // valid entries, 0 ... 23
    std::int64_t mFalling[kCrossings] = {};
    std::int32_t mFallingCount = 0;
};

class PitchTracker : public PeriodEstimator
{
public:
    // Five cents, 2^(1/240): stretches the hold time.
    static constexpr double kFiveCents = 1.0028922878693671;

    // The estimator's setSampleRate(), speed 2, then reset().
    void setSampleRate(double fs);
    void reset();
    // Speed s: publish after max(s, 2) stable periods, drop after
    // max(2 s, 1) periods without an estimate.
    void setSpeed(int s);

    // One input sample; afterwards period() is the published period.
    [[gnu::always_inline]] inline void process(double x);
    // The same on state held by the owner (see running()).
    //
    // With kDue false, for a sample whose time is before nextEvent() and one
    // of pushesBeforeTurn(r): its countdowns and publication need no look
    // unless it finds an estimate, and the history's push no test.
    // True when it found one (nextEvent() may then have changed).
    template <bool kDue = true>
    [[gnu::always_inline]] inline bool process(Running& r, double x, double x1, double x2);
    // The earliest sample time at which a countdown ends or the candidate is
    // published, as long as no estimate arrives.
    std::int64_t nextEvent() const { return std::min(mNextTimed, mPublishAt); }

    // The published period in samples; 0 = no pitch.
    double period() const { return mPeriod; }
    double candidate() const { return mCandidate; }
    // Samples since the candidate last jumped by a quarter tone or more.
    std::int64_t age() const { return mCandidate > 0 ? now() - mAgeOrigin : 0; }
    // Samples before the candidate expires.
    std::int64_t holdLeft() const { return mCandidate > 0 ? mDropAt - now() : 0; }
    std::int64_t settleCycles() const { return mSettleCycles; }
    std::int64_t holdCycles() const { return mHoldCycles; }

private:
    // Takes a new estimate as the candidate.
    void follow(double e);
    void updateSettleAge();
    // No estimate for the whole hold time: the pitch is dropped.
    void drop();
    // What ends at time t: the candidate's hold, the memory of the last span.
    void timedEvents(std::int64_t t);

    // The countdowns run on the estimator's sample clock: each is the time
    // at which something happens, so samples in between only compare.
    std::int64_t mSettleCycles = 2;
    std::int64_t mHoldCycles = 2;
    double mCandidate = 0;            // latest estimate being followed; 0 = none
    std::int64_t mAgeOrigin = 0;      // age = now - mAgeOrigin while there is a candidate
    std::int64_t mDropAt = kNever;    // the candidate expires at this time
    std::int64_t mSettleAge = 0;      // trunc(mCandidate * mSettleCycles)
    std::int64_t mPublishAt = kNever; // the candidate is published at this time
    std::int64_t mNextTimed = kNever; // the earlier of mDropAt and lastLagExpiry()
    double mPeriod = 0;
};

// ---------------------------------------------------------------------------
// The per-sample path.

inline bool PeriodEstimator::analyse(double x)
{
    if (mNow + 1 == mLastLagExpiry) forgetLastLag();
    return analyseSample(x);
}

inline bool PeriodEstimator::analyseSample(double x)
{
    Running r = running();
    const bool found = analyseSample(r, x, mInput1, mInput2);
    mInput2 = mInput1;
    mInput1 = x;
    resume(r);
    return found;
}

template <bool kMayTurn>
inline bool PeriodEstimator::analyseSample(Running& r, double x, double x1, double x2)
{
    // The filter's last two outputs are the newest two history samples; only
    // its inputs are kept apart. The newest is also the previous filtered
    // sample of the crossing checks.
    const double* last = r.newest;
    const double previous = last[0];
    const double y = mFilter.outputFor(x, x1, x2, previous, last[-1]);
    r.newest = mHistory.pushAfter<kMayTurn>(r.newest, y);
    ++r.now; // every crossing is now one sample older

    // A search reads the clock, the history and the gate's count from the
    // members.
    bool found = false;
    if (y > 0 && previous <= 0)
    {
        resume(r);
        catchUpLoud();
        found = searchPeriod(mRising, mRisingCount);
    }
    else if (y < 0 && previous >= 0)
    {
        resume(r);
        catchUpLoud();
        found = searchPeriod(mFalling, mFallingCount);
    }
    return found;
}

inline void PitchTracker::process(double x)
{
    Running r = running();
    const double x1 = input1();
    process(r, x, x1, input2());
    setInputs(x, x1);
    resume(r);
}

template <bool kDue> inline bool PitchTracker::process(Running& r, double x, double x1, double x2)
{
    // The countdowns that end at the time analyse() gives this sample: the
    // candidate's hold, and the memory of the last span.
    const std::int64_t t = r.now + 1;
    if (kDue && t >= mNextTimed) [[unlikely]]
        timedEvents(t);

    const bool found = analyseSample<kDue>(r, x, x1, x2);
    if (found)
    {
        if (estimate() > 0) follow(estimate());
        mNextTimed = std::min(mDropAt, lastLagExpiry());
    }

    // After a jump the old period stays published until the new one has been
    // stable for settleCycles periods.
    if ((kDue || found) && r.now >= mPublishAt)
    {
        mPeriod = mCandidate;
        mPublishAt = kNever; // until the candidate changes
    }
    return found;
}

} // namespace Kovra
