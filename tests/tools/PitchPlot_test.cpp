// The pitch plot's time axis: readable ticks at every length of take.
#include "tools/zindra/PitchPlot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>
#include <string>

using ZindraTool::PitchPlot;

namespace
{

// Runs a table of take lengths through the time axis: tickStep() picks a spacing from the length,
// and tickLabel() and timeCaption() must then agree on one form of time. The length decides that
// form, not the tick's own time, so even the tick at zero shows hours in a one-hour take.
TEST(PitchPlotTimeAxis, ReadableTicksAtEveryLength)
{
    const struct
    {
        double seconds;
        const char* form; // what every label looks like
        const char* caption;
    } cases[] = {
        {0.4, "^[0-9]+\\.[0-9]$", "time (s)"},
        {3.0, "^[0-9]+\\.[0-9]{2}$", "time (s)"},
        {8.1, "^[0-9]+$", "time (s)"},
        {59.0, "^[0-9]+$", "time (s)"},
        {61.0, "^[0-9]+:[0-5][0-9]$", "time (m:ss)"},
        {300.0, "^[0-9]+:[0-5][0-9]$", "time (m:ss)"},
        {3599.0, "^[0-9]+:[0-5][0-9]$", "time (m:ss)"},
        {3600.0, "^[0-9]+:[0-5][0-9]:[0-5][0-9]$", "time (h:mm:ss)"},
        {3 * 3600.0, "^[0-9]+:[0-5][0-9]:[0-5][0-9]$", "time (h:mm:ss)"},
        {10 * 3600.0 + 1, "^[0-9]+:[0-5][0-9]:[0-5][0-9]$", "time (h:mm:ss)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        const double step = PitchPlot::tickStep(c.seconds);
        // Counts the tick at zero too: 10800 s at a step of 1800 s would give 6 + 1 = 7. The small
        // term keeps the last tick when the division falls just short of a whole number.
        const int ticks = static_cast<int>(std::floor(c.seconds / step + 1e-9)) + 1;
        // Enough ticks to read a time off, few enough that labels never run together.
        EXPECT_GE(ticks, 4);
        EXPECT_LE(ticks, 13);
        EXPECT_EQ(PitchPlot::timeCaption(c.seconds), c.caption);
        std::set<std::string> labels;
        for (int k = 0; k < ticks; ++k)
        {
            const std::string label = PitchPlot::tickLabel(k * step, step, c.seconds);
            EXPECT_TRUE(std::regex_match(label, std::regex(c.form))) << label;
            labels.insert(label);
        }
        EXPECT_EQ(labels.size(), size_t(ticks)) << "two ticks share a label";
    }
    // 3725 = 3600 + 2 x 60 + 5.
    EXPECT_EQ(PitchPlot::tickLabel(3725, 1800, 3 * 3600.0), "1:02:05");
    EXPECT_EQ(PitchPlot::tickLabel(125, 60, 300), "2:05");
}

} // namespace
