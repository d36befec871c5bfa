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

// The frequency of each period of a sine-like signal, from its rising zero
// crossings placed between samples; {time of the crossing (s), Hz}.
struct PeriodHz
{
    double t;
    double hz;
};
inline std::vector<PeriodHz> periodFrequencies(const std::vector<double>& y, double fs)
{
    std::vector<PeriodHz> out;
    double last = -1;
    for (std::size_t n = 1; n < y.size(); ++n)
        if (y[n - 1] < 0 && y[n] >= 0)
        {
            const double at = static_cast<double>(n - 1) + y[n - 1] / (y[n - 1] - y[n]);
            if (last >= 0) out.push_back({at / fs, fs / (at - last)});
            last = at;
        }
    return out;
}

// Cents from reference to hz.
inline double cents(double hz, double reference)
{
    return 1200 * std::log2(hz / reference);
}

} // namespace ZindraTest
