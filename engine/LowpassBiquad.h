#pragma once
// A second-order low-pass filter in direct form I, designed by the widely
// published audio-EQ cookbook formulas. Until setLowpass() it passes the
// signal through. Audio thread only; no allocation.

namespace Kovra
{

class LowpassBiquad
{
public:
    // Pass-through at rate fs (b0 = 1, everything else 0).
    void setSampleRate(double fs);
    // Designs the low-pass at cutoff f (held inside 0 ... fs/2) with quality
    // factor q. The filter state is kept, so a running signal is not reset.
    void setLowpass(double f, double q);
    // Output and state 0; the design is kept.
    void reset();

    double process(double x)
    {
        const double y = outputFor(x, mX1, mX2, mY1, mY2);
        mX2 = mX1;
        mX1 = x;
        mY2 = mY1;
        mY1 = y;
        mOutput = y;
        return y;
    }

    // The output for input x after inputs x1, x2 and outputs y1, y2 (the
    // latest first), for an owner that keeps the state itself; process()
    // is this with the filter's own state.
    double outputFor(double x, double x1, double x2, double y1, double y2) const
    {
        // The tiny offset keeps the recursion out of denormal numbers.
        return mB0 * x + mB1 * x1 + mB2 * x2 - mA1 * y1 - mA2 * y2 + 1e-20;
    }

    double output() const { return mOutput; }
    double sampleRate() const { return mSampleRate; }

private:
    double mSampleRate = 0;
    double mNyquist = 0;
    double mOutput = 0;
    // Normalised coefficients (a0 = 1).
    double mB0 = 1, mB1 = 0, mB2 = 0, mA1 = 0, mA2 = 0;
    // The last two inputs and outputs.
    double mX1 = 0, mX2 = 0, mY1 = 0, mY2 = 0;
};

} // namespace Kovra
