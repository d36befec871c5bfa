// The sample rates the engine is laid out for: its histories and delay limits are sized
// for this range. Every format refuses rates outside it, the zindra command names it in
// its refusals, and the engine holds any rate it is given inside it.
#pragma once

namespace Kovra
{

struct SupportedRates
{
    static constexpr double kMin = 8000.0;
    static constexpr double kMax = 768000.0;
    // False for NaN.
    static constexpr bool contains(double fs) { return fs >= kMin && fs <= kMax; }
};

} // namespace Kovra
