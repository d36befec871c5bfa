#pragma once
// Small numeric helpers of the signal path: a 4-point cubic interpolator, a
// polynomial power of two and the rule that turns a time constant into a
// one-pole coefficient. All are pure functions, safe on any thread.

#include <bit>
#include <cstdint>

namespace Kovra
{

// Hides a value's origin from the optimiser. Where a value is predicted
// (from the last sample) and then checked, the optimiser would otherwise
// use the freshly computed value it was checked against, which is equal but
// comes late; the prediction lets the processor go on without waiting.
template <typename T> inline void opaque(T& v)
{
    asm("" : "+r"(v));
}
inline void opaque(double& v)
{
    asm("" : "+x"(v));
}

// Integer comparisons standing in for |x| < limit, for a limit of 0 or
// more: the order of non-negative doubles is that of their bit patterns.
// magnitudeBits(x) < belowBits(limit) is |x| < limit for every x and limit,
// NaN and infinities included (a NaN limit lets nothing below it).
inline std::uint64_t magnitudeBits(double x)
{
    return std::bit_cast<std::uint64_t>(x) & 0x7fffffffffffffffull;
}
inline std::uint64_t belowBits(double limit)
{
    if (!(limit >= 0)) return 0; // NaN, or nothing is below a negative limit
    return std::bit_cast<std::uint64_t>(limit);
}

// 4-point, third-order Hermite interpolation (Catmull-Rom form) between y0
// (f = 0) and y1 (f = 1); ym1 and y2 are the outer neighbours.
inline double cubicInterpolate(double ym1, double y0, double y1, double y2, double f)
{
    const double c0 = y0;
    const double c1 = (y1 - ym1) / 2;
    const double c3 = 1.5 * (y0 - y1) + 0.5 * (y2 - ym1);
    const double c2 = ym1 - y0 + c1 - c3;
    return ((c3 * f + c2) * f + c1) * f + c0;
}

// 2^f for |f| < 1 by a fourth-order polynomial fitted on [0, 1]: exact at -1,
// 0 and 1; relative error within 1e-4 for f in [0, 1) and within 3e-4 for f
// in (-1, 0) (2.5e-5 low at -0.5). The correction engine turns semitone
// offsets into playback rates with it directly, without the integer split of
// fastExp2.
inline double exp2Polynomial(double f)
{
    return 1.0 +
           f * (0.6928417889988181 +
                f * (0.24012208799220383 + f * (0.0571582110011819 + f * 0.009877912007796169)));
}

// 2^x: the whole part n of x (towards zero) goes straight into the exponent
// field of the polynomial's result for the fraction x - n. Whole numbers
// therefore give exact powers of two. x is held inside the range of normal
// doubles (-1022 ... 1023), so a huge or non-finite argument gives the
// nearest representable power instead of a corrupted exponent field.
inline double fastExp2(double x)
{
    if (!(x >= -1022.0)) // also catches NaN
        x = -1022.0;
    if (x > 1023.0) x = 1023.0;
    const auto n = static_cast<std::int64_t>(x);
    const double p = exp2Polynomial(x - static_cast<double>(n));
    const auto bits = std::bit_cast<std::uint64_t>(p) + (static_cast<std::uint64_t>(n) << 52);
    return std::bit_cast<double>(bits);
}

// The coefficient c of a one-pole follower y += c (target - y) that covers
// 90 % of a step in n samples: 1 - 10^(-1/n), with 10^a = 2^(a log2 10).
// A time of zero or less means "follow at once" (1).
inline double timeCoefficient(double n)
{
    constexpr double kLog2Of10 = 3.321928094887362;
    if (n <= 0) return 1.0;
    return 1.0 - fastExp2(-kLog2Of10 / n);
}

} // namespace Kovra
