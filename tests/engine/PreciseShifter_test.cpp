// The Precise detection's delay-line shifter, alone on its input history.

#include "engine/PreciseShifter.h"
#include "engine/SampleHistory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

using namespace Kovra;

// Shifted up an octave with no period to splice by, the read point reaches
// the live layout's low limit, 3 samples behind the newest input, and jumps
// back under the fade; the fading voice, still drifting towards the newest
// input, must stop there rather than read the ring's oldest samples. Here
// those are loud (a full-scale tone 0.1 s before a quiet one): a read past
// the newest input would be heard at once.
TEST(PreciseShifter, LiveFadeNeverReadsPastTheNewestInput)
{
    for (double fs : {44100.0, 48000.0, 96000.0})
    {
        SampleHistory history;
        history.resize(static_cast<std::int64_t>(0.1 * fs + 1) + 1);
        history.clear();
        PreciseShifter shifter(history);
        shifter.setSampleRate(fs);
        shifter.setLive(true);
        shifter.reset();
        const auto loud = static_cast<std::int64_t>(0.1 * fs);
        double peak = 0;
        for (std::int64_t n = 0; n < loud + static_cast<std::int64_t>(0.05 * fs); ++n)
        {
            const double a = n < loud ? 1.0 : 0.05;
            history.push(a * std::sin(2 * std::numbers::pi * 220 * static_cast<double>(n) / fs));
            if (n < loud) continue;
            const double y = shifter.render(-1.0);
            shifter.adjustDelay(0, -1.0);
            ASSERT_GE(shifter.readDelay(), 1.0) << fs << " " << n;
            if (n > loud + static_cast<std::int64_t>(0.002 * fs))
                peak = std::max(peak, std::fabs(y));
        }
        EXPECT_LT(peak, 0.06) << fs;
    }
}
