#pragma once
// What the format tests share when they hold a plug-in format's output
// against the VST module's: the input they feed both, the first sample
// where two runs part, and the level of a run.

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace ZindraTest
{

// A sine 30 cents flat of A4 (or `cents` off it) with a slow level swell, so
// that the tracker settles and the correction moves.
inline std::vector<float> detunedSine(int frames, double fs, double cents = -30.0)
{
    std::vector<float> x(static_cast<size_t>(frames));
    const double f = 440.0 * std::pow(2.0, cents / 1200.0);
    for (int i = 0; i < frames; ++i)
        x[size_t(i)] = float(0.5 * std::sin(2.0 * M_PI * f * i / fs) *
                             (0.6 + 0.4 * std::sin(2.0 * M_PI * 0.7 * i / fs)));
    return x;
}

// The first sample where two runs differ in any bit, or -1; 0 when their
// lengths differ.
inline int firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size()) return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return int(i);
    return -1;
}

// The RMS level of x from sample `from` on.
inline double rms(const std::vector<float>& x, size_t from)
{
    double sum = 0;
    for (size_t i = from; i < x.size(); ++i)
        sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(x.size() - from));
}

} // namespace ZindraTest
