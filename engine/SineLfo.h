#pragma once
// A sine oscillator for the vibrato: a phase accumulator in radians and a
// polynomial fit of the sine (within 4e-4 of it) instead of a library call.
// Audio thread only.

#include <numbers>

namespace Kovra
{

class SineLfo
{
public:
    static constexpr double kTwoPi = 2 * std::numbers::pi;

    // Rate fs; phase, step and output 0.
    void init(double fs)
    {
        mSampleRate = fs;
        reset();
    }
    // Phase, step and output 0: silent until the owner sets the step again.
    void reset()
    {
        mIncrement = 0;
        mPhase = 0;
        mOutput = 0;
    }
    // Phase step per sample in radians: 2 pi x rate in Hz / sampleRate().
    void setIncrement(double radiansPerSample) { mIncrement = radiansPerSample; }

    // Advances one sample; output() is then about sin(phase). The first tick
    // after reset() and a new step gives sin(step).
    double tick()
    {
        advance();
        mOutput = sine();
        return mOutput;
    }
    // tick() in two halves, for an owner that needs the sine only now and
    // then: the phase moves every sample, the polynomial runs when asked.
    void advance() { mPhase = advanced(mPhase); }
    // About sin(phase()): what tick() leaves in output().
    double sine() const { return sineAt(mPhase); }

    // The same two for an owner that holds the phase in a local over a
    // block of samples (setPhase() hands it back): the phase one sample
    // after phase, and about sin(phase).
    double advanced(double phase) const
    {
        phase += mIncrement;
        if (phase >= kTwoPi) phase -= kTwoPi;
        return phase;
    }
    void setPhase(double phase) { mPhase = phase; }
    static double sineAt(double phase)
    {
        // A fit of -sin(x) on [-pi, pi] with x = phase - pi, so -(-sin) = sin(phase).
        const double x = phase - std::numbers::pi;
        const double x2 = x * x;
        return -x * (0.9990123569996505 +
                     x2 * (-0.16562123457123723 +
                           x2 * (0.007956574006381783 - 0.000145039006054745 * x2)));
    }

    double output() const { return mOutput; }
    double increment() const { return mIncrement; }
    double phase() const { return mPhase; }
    double sampleRate() const { return mSampleRate; }

private:
    double mSampleRate = 0;
    double mIncrement = 0; // radians per sample
    double mPhase = 0;     // radians, 0 ... 2 pi
    double mOutput = 0;
};

} // namespace Kovra
