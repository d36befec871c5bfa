#pragma once
// The period of a test signal as the engine tests measure it, independent
// of the engine's own tracker.

#include <cmath>
#include <cstddef>
#include <vector>

namespace ZindraTest
{

// Period of a periodic signal in [begin, end) by normalised autocorrelation:
// the first lag whose correlation comes within 5 % of the best one, refined
// by a parabola through its neighbours.
inline double autocorrelationPeriod(const std::vector<double>& y, std::size_t begin,
                                    std::size_t end, std::size_t shortest, std::size_t longest)
{
    const std::size_t span = end - begin - longest - 1;
    std::vector<double> r(longest + 2, 0.0);
    double best = -1;
    for (std::size_t lag = shortest - 1; lag <= longest + 1; ++lag)
    {
        double xy = 0, xx = 0, yy = 0;
        for (std::size_t n = begin; n < begin + span; ++n)
        {
            xy += y[n] * y[n + lag];
            xx += y[n] * y[n];
            yy += y[n + lag] * y[n + lag];
        }
        r[lag] = xy / std::sqrt(xx * yy + 1e-30);
        if (lag >= shortest && lag <= longest) best = std::fmax(best, r[lag]);
    }
    for (std::size_t lag = shortest; lag <= longest; ++lag)
        if (r[lag] >= 0.95 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1])
        {
            const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
            const double denominator = a - 2 * b + c;
            return static_cast<double>(lag) + (denominator != 0 ? 0.5 * (a - c) / denominator : 0);
        }
    return 0;
}

} // namespace ZindraTest
