#include "engine/GrainShifter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Kovra
{

namespace
{
// The factors the grains are laid out for: the pitch within two octaves
// either way, the envelope within one. Within these a grain's read point
// stays inside the history whatever the period (see setSampleRate()).
constexpr double kMinRatio = 0.25;
constexpr double kMaxRatio = 4.0;
constexpr double kMinFormant = 0.5;
constexpr double kMaxFormant = 2.0;
// How far a grain's centre moves towards its period's centre of energy:
// raising the pitch, where the grains overlap deeply and a grain astride
// two pulses notches the spectrum, half-way; lowering it or keeping it,
// where each output period is mostly one grain and the lock's jitter would
// be the output's, only enough to keep the grains from drifting off the
// pulses, once the first kSettleGrains of a voiced stretch have settled
// them there at the faster rate.
constexpr double kLockRateUp = 0.5;
constexpr double kLockRateDown = 0.02;
constexpr int kSettleGrains = 8;
// The least match (normalised cross-correlation) of two neighbouring
// periods for their lag to stand as the pulses' spacing.
constexpr double kSpacingMatch = 0.7;
} // namespace

void GrainShifter::setSampleRate(double fs)
{
    mNominalDelay = 0.01 * fs + 1;
    mPseudoPeriod = 0.005 * fs;
    // The tracker's longest period is fs / 40. A grain's read point then
    // lies at most the latency, a period and two half-widths (phi within
    // 1/2 ... 2) behind the newest input: 0.085 fs, inside the history.
    mMaxHalfWidth = 0.025 * fs;
    // Cubic reads need a sample on each side.
    mMinDelay = 2;
    mMaxDelay = static_cast<double>(static_cast<std::int64_t>(0.1 * fs + 1)) - 3;
    reset();
}

void GrainShifter::reset()
{
    mCount = 0;
    mDelay = mNominalDelay;
    mUntilCentre = 0;
    mVoicedGrains = 0;
    mStarted = false;
}

double GrainShifter::lockToPulse(double p, double rate)
{
    // The energy's centre of gravity over one period around the grain's
    // centre; the centre moves half-way to it. Repeated grain after grain,
    // this settles on the loudest part of each period (the glottal pulse and
    // the ring that follows it), the place where a grain holds one pulse
    // whole instead of the ends of two. The centre is played mUntilCentre
    // samples from now, from the input mDelay samples before that; where
    // that input has not all arrived yet, the same place whole periods
    // earlier stands for it.
    double centre = mDelay - mUntilCentre;
    while (centre - p / 2 < mMinDelay)
        centre += p;
    const double* x = mAudio.newest();
    const auto from = static_cast<std::int64_t>(std::ceil(centre - p / 2));
    const auto to = static_cast<std::int64_t>(std::min(centre + p / 2, mMaxDelay));
    double sum = 0, moment = 0;
    for (std::int64_t d = from; d <= to; ++d)
    {
        const double e = x[-d] * x[-d];
        sum += e;
        moment += e * static_cast<double>(d);
    }
    if (!(sum > 0)) return 0.0;
    const double move = rate * (moment / sum - centre);
    mDelay += move;
    return move;
}

double GrainShifter::pulseSpacing(double p) const
{
    // The lag near p at which the period just before the grain's centre
    // best matches the one before that (normalised cross-correlation over
    // every other sample, every lag within 2 % of p, refined by a parabola
    // through the best and its neighbours); p where no lag matches well.
    // The tracker's period is read from a curve that describes the voice
    // around the read point; this is the input's own spacing where the
    // grain is cut, and grains spaced by it follow each pulse's timing.
    double centre = mDelay - mUntilCentre;
    while (centre < mMinDelay)
        centre += p;
    const auto from = static_cast<std::int64_t>(centre);
    const auto n = static_cast<std::int64_t>(p);
    const auto reach = std::max<std::int64_t>(2, static_cast<std::int64_t>(p / 50));
    const auto lo = std::max<std::int64_t>(2, n - reach), hi = n + reach;
    if (from + n + hi + 1 > static_cast<std::int64_t>(mMaxDelay)) return p;
    const double* x = mAudio.newest() - from; // x[-k]: k samples before the centre
    double ea = 0;
    for (std::int64_t k = 0; k < n; ++k)
        ea += x[-k] * x[-k];
    double eb = 0;
    for (std::int64_t k = lo; k < lo + n; ++k)
        eb += x[-k] * x[-k];
    std::array<double, kMaxLags> score{};
    const std::int64_t count =
        std::min<std::int64_t>(hi - lo + 1, static_cast<std::int64_t>(score.size()));
    std::int64_t best = 0;
    for (std::int64_t i = 0; i < count; ++i)
    {
        const std::int64_t lag = lo + i;
        double c = 0;
        for (std::int64_t k = 0; k < n; k += 2)
            c += x[-k] * x[-k - lag];
        score[static_cast<std::size_t>(i)] = eb > 0 ? 2 * c / std::sqrt(ea * eb) : 0.0;
        if (score[static_cast<std::size_t>(i)] > score[static_cast<std::size_t>(best)]) best = i;
        eb += x[-lag - n] * x[-lag - n] - x[-lag] * x[-lag];
    }
    if (!(score[static_cast<std::size_t>(best)] > kSpacingMatch) || best == 0 || best == count - 1)
        return p;
    const double a = score[static_cast<std::size_t>(best - 1)],
                 b = score[static_cast<std::size_t>(best)],
                 c = score[static_cast<std::size_t>(best + 1)];
    const double curve = a - 2 * b + c;
    const double offset = curve < 0 ? 0.5 * (a - c) / curve : 0.0;
    return static_cast<double>(lo + best) + offset;
}

void GrainShifter::startGrain(double period, double ratio, double formant, bool voiced)
{
    // The input's own period where it has a pitch: the spacing, the lock's
    // span and the periods skipped or repeated follow it. The window keeps
    // the period it was started for (render() starts a grain when the
    // window's foot comes, by that period), so that it begins at its foot.
    const double p = voiced ? pulseSpacing(period) : period;
    const double halfOut = period / formant; // output half-length
    const double drift = halfOut * std::fabs(1 - formant);
    // The delay at the centre is kept within a period of the latency, and
    // far enough from the newest input that the whole grain, read faster or
    // slower than the input comes, stays behind it.
    const double low = std::max(mNominalDelay - p / 2, mMinDelay + drift);
    const double high = low + p;
    // A grain whose window should have begun a sample or more ago (the
    // period grew since the last grain was laid out) would start part-way
    // up its window: a step, heard as a click. Its centre moves later,
    // output and input alike, so that the window begins here.
    if (mUntilCentre <= halfOut - 1) mUntilCentre = halfOut;
    // The lock moves this grain's centre in the input; the next grain's
    // centre in the output moves by that move over r, so that the output's
    // pulses keep the input's spacing over r whatever the lock does.
    double move = 0;
    if (voiced)
    {
        const bool settling = mVoicedGrains < kSettleGrains;
        move = lockToPulse(p, ratio > 1 || settling ? kLockRateUp : kLockRateDown);
        mVoicedGrains += settling ? 1 : 0;
    }
    else
        mVoicedGrains = 0;
    while (mDelay < low)
        mDelay += p;
    while (mDelay > high)
        mDelay -= p;

    if (mCount < kMaxGrains) [[likely]]
    {
        Grain& g = mGrains[static_cast<std::size_t>(mCount++)];
        // The centre lies mUntilCentre samples ahead: the window begins
        // halfOut - mUntilCentre samples before this one.
        const double into = halfOut - mUntilCentre;
        const double turn = std::numbers::pi / halfOut;
        g.mDelayStep = 1 - formant;
        g.mDelay = std::clamp(mDelay - mUntilCentre * g.mDelayStep, mMinDelay, mMaxDelay);
        g.mCos = std::cos(turn * into);
        g.mSin = std::sin(turn * into);
        g.mRotCos = std::cos(turn);
        g.mRotSin = std::sin(turn);
        // phi S / P = phi / r, times sqrt(r): the power kept (see the top).
        g.mGain = 0.5 * formant / std::sqrt(ratio);
        g.mLeft = static_cast<std::int64_t>(std::ceil(2 * halfOut - into));
    }
    // The next grain: P / r later in the output, one period later in the
    // input, P the input's spacing from the last centre to this one.
    const double next = (p - move) / ratio;
    mUntilCentre += next;
    mDelay += next - p;
}

double GrainShifter::render(double period, double ratio, double formant)
{
    formant = std::clamp(formant, kMinFormant, kMaxFormant);
    double p = mPseudoPeriod;
    if (period > 0)
        p = std::min(period, mMaxHalfWidth);
    else
        ratio = 1; // no pitch to move: the sound passes at its own
    ratio = std::clamp(ratio, kMinRatio, kMaxRatio);
    if (!(p >= 2)) p = 2; // at least a few samples of window

    if (!mStarted) [[unlikely]]
    {
        // The first grain starts here with its centre half a grain ahead.
        mStarted = true;
        mUntilCentre = p / formant;
    }
    // Every grain whose window begins at this sample.
    while (mUntilCentre <= p / formant)
        startGrain(p, ratio, formant, period > 0);

    // The hot loop: each grain is a window times the input read at its own
    // moving delay; finished grains give their slot to the last one.
    const double* newest = mAudio.newest();
    double y = 0;
    for (int i = 0; i < mCount;)
    {
        Grain& g = mGrains[static_cast<std::size_t>(i)];
        const double w = g.mGain * (1 - g.mCos);
        y += w * SampleHistory::readCubic(newest, std::clamp(g.mDelay, mMinDelay, mMaxDelay));
        g.mDelay += g.mDelayStep;
        const double c = g.mCos * g.mRotCos - g.mSin * g.mRotSin;
        g.mSin = g.mSin * g.mRotCos + g.mCos * g.mRotSin;
        g.mCos = c;
        if (--g.mLeft <= 0)
            g = mGrains[static_cast<std::size_t>(--mCount)];
        else
            ++i;
    }
    mUntilCentre -= 1;
    return y;
}

} // namespace Kovra
