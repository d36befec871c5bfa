#pragma once
// Two input channels to the engine's one voice.
//
// Two channels that both carry signal are averaged, (left + right) / 2. A
// channel in digital silence (exact zeros) beside one that carries signal is
// a mono take on a stereo track (a host that puts the voice on input 1 and
// nothing on input 2): averaging would lose 6 dB, so the channel with signal
// is used alone, at full level.
//
// The switch between the two rules is never heard:
// - Hold: a channel counts as silent only after 10 ms of zeros during which
//   the other channel carried signal; its first non-zero sample ends that.
//   Zeros while both are silent count for neither, so a stereo take whose
//   channels start a few samples apart, or a signal passing through exact
//   zero now and then, never leaves the average (its output stays
//   bit-identical to the plain average).
// - Ramp: the weights glide between (1/2, 1/2) and (1, 0) or (0, 1) in
//   10 ms, linearly. A 6 dB level change over 441 samples at 44.1 kHz adds
//   at most 1/882 of the level to any sample step: no click.
// While the weights rest at a rule the mix is computed exactly as that rule
// says: the average as (left + right) * 0.5, a single channel as itself.
//
// A single input is passed as both channels and so comes out at full level.
// Owned by the audio thread; setSampleRate() and reset() while it does not
// process, or on it.
//
// mixBounded() is the processor's entry: the rule and a bound on its result
// in one pass, compiled once (InputMix.cpp) so that every module that links
// the engine runs the same machine code for it.

#include <algorithm>
#include <cstdint>

namespace Kovra
{

class InputMix
{
public:
    // mixBounded() holds every result within +-kBound: samples near the
    // largest float or double would overflow the shifter's cubic read (to
    // infinity, or NaN from inf - inf) and the 32-bit output conversion.
    // Some 600 dB over full scale; NaN passes (the engine takes it as 0).
    static constexpr double kBound = 1e30;

    // Hold and ramp lengths for rate fs; back to the average.
    void setSampleRate(double fs)
    {
        const double samples = std::max(1.0, 0.01 * fs); // 10 ms
        mHold = static_cast<int64_t>(samples);
        mStep = 0.5 / samples;
        reset();
    }
    // The average, no channel counted silent.
    void reset()
    {
        mLeftQuiet = mRightQuiet = 0;
        mWeight = 0.5;
    }

    // One frame: the mono sample for the engine.
    double mix(double left, double right)
    {
        if (right != 0.0)
            mRightQuiet = 0;
        else if (left != 0.0 && mRightQuiet < mHold)
            ++mRightQuiet;
        if (left != 0.0)
            mLeftQuiet = 0;
        else if (right != 0.0 && mLeftQuiet < mHold)
            ++mLeftQuiet;
        // Both counts can never be full at once: one grows only while the
        // other channel carries signal, which empties the other count.
        const double target = mRightQuiet >= mHold ? 1.0 : (mLeftQuiet >= mHold ? 0.0 : 0.5);
        if (mWeight != target) [[unlikely]]
            mWeight = mWeight < target ? std::min(mWeight + mStep, target)
                                       : std::max(mWeight - mStep, target);
        if (mWeight == 0.5) [[likely]]
            return (left + right) * 0.5;
        if (mWeight == 1.0) return left;
        if (mWeight == 0.0) return right;
        return mWeight * left + (1.0 - mWeight) * right;
    }

    // A run of frames into out, each as mix() frame by frame gives it and
    // then held as std::clamp(x, -kBound, kBound) holds it, in one pass over
    // the inputs where the rule rests. right == left is a single input
    // passed as both channels: at rest on the average that is the channel
    // itself (x + x overflows only where the bound holds both to the same
    // value). Instantiated for float and double.
    template <typename Sample>
    void mixBounded(const Sample* left, const Sample* right, double* out, int frames);

    // The weight of the left channel (the right one has 1 - weight).
    double leftWeight() const { return mWeight; }

private:
    template <typename Sample> static bool allZero(const Sample* x, int frames)
    {
        for (int i = 0; i < frames; ++i)
            if (x[i] != Sample(0)) return false;
        return true;
    }

    int64_t mHold = 441;
    double mStep = 0.5 / 441;
    // Samples of zeros in that channel while the other carried signal, up
    // to mHold.
    int64_t mLeftQuiet = 0;
    int64_t mRightQuiet = 0;
    double mWeight = 0.5;
};

extern template void InputMix::mixBounded<float>(const float*, const float*, double*, int);
extern template void InputMix::mixBounded<double>(const double*, const double*, double*, int);

} // namespace Kovra
