/*
 * Derives the coefficients that process() applies to each sample; setSampleRate() has to run
 * first, because setLowpass() clamps to its Nyquist limit and divides by its rate.
 */
#include "engine/LowpassBiquad.h"

#include <cmath>
#include <numbers>

namespace Kovra
{

void LowpassBiquad::setSampleRate(double fs)
{
    mSampleRate = fs;
    mNyquist = fs * 0.5;
    mB0 = 1;
    mB1 = mB2 = mA1 = mA2 = 0;
    reset();
}

void LowpassBiquad::setLowpass(double f, double q)
{
    if (f > mNyquist) f = mNyquist;
    if (f < 0) f = 0;
    const double w = 2 * std::numbers::pi * f / mSampleRate;
    const double cosW = std::cos(w);
    const double alpha = std::sin(w) / (2 * q);
    const double a0 = 1 + alpha;
    // With f above 0, b0 + b1 + b2 equals 1 + a1 + a2, so the gain at 0 Hz is 1.
    mB0 = (1 - cosW) / 2 / a0;
    mB2 = mB0;
    mB1 = (1 - cosW) / a0;
    mA1 = -2 * cosW / a0;
    mA2 = (1 - alpha) / a0;
}

void LowpassBiquad::reset()
{
    mOutput = 0;
    mX1 = mX2 = mY1 = mY2 = 0;
}

} // namespace Kovra
