// Rate conversion while reading, through libsoxr: the tone, its level and the file's
// duration survive the conversion, up and down.
#include "tools/SoundFiles.h"
#include "tools/zindra/AudioFile.h"
#include "tools/zindra/RateConverter.h"

#include <gtest/gtest.h>

#include <cmath>

using ZindraTool::AudioReader;
using ZindraTool::RateConverter;

namespace
{

double rms(const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(to - from));
}

// Frequency from the count of rising zero crossings over a stretch.
double frequencyOf(const std::vector<float>& x, size_t from, size_t to, int rate)
{
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    return crossings > 1 ? double(crossings - 1) * rate / double(last - first) : 0.0;
}

struct RateCase
{
    int from;
    int to;
    double hz;
    size_t frames; // of the source
};

class RateConversion : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(RateConversion, KeepsDurationFrequencyAndLevel)
{
    const RateCase& c = GetParam();
    sound::ScratchFolder folder;
    sound::Sound tone{c.from, {sound::sine(c.hz, 0.5, c.from, c.frames)}};
    ASSERT_TRUE(sound::write(folder.path("tone.wav"), tone));

    AudioReader reader;
    std::string error;
    ASSERT_TRUE(reader.open(folder.path("tone.wav"), error)) << error;
    RateConverter converter;
    ASSERT_TRUE(converter.setup(reader, c.to, error)) << error;
    const int64_t expected = std::llround(double(c.frames) * c.to / c.from);
    EXPECT_EQ(converter.frames(), expected);

    // Odd block sizes, so that chunks of the source and of the output never line up.
    std::vector<std::vector<float>> block;
    std::vector<float> out;
    for (int64_t ask = 997;; ask = ask == 997 ? 61 : 997)
    {
        const int64_t got = converter.read(block, ask);
        ASSERT_GE(got, 0);
        if (got == 0) break;
        out.insert(out.end(), block[0].begin(), block[0].begin() + got);
    }
    ASSERT_EQ(static_cast<int64_t>(out.size()), expected);
    // Away from the ends, where the filter runs over the file's edges.
    const size_t from = out.size() / 10, to = out.size() * 9 / 10;
    EXPECT_NEAR(frequencyOf(out, from, to, c.to), c.hz, c.hz * 1e-4);
    EXPECT_NEAR(rms(out, from, to), 0.5 / std::sqrt(2.0), 1e-3);
    // In time with the source: output sample n lies at the source's time n x from / to.
    for (size_t i = from; i < to; i += 97)
        ASSERT_NEAR(out[i], 0.5 * std::sin(2.0 * M_PI * c.hz * double(i) / c.to), 2e-3) << i;
}

INSTANTIATE_TEST_SUITE_P(Rates, RateConversion,
                         ::testing::Values(RateCase{44100, 48000, 1000.0, 44100},
                                           RateCase{48000, 44100, 440.0, 48001},
                                           RateCase{22050, 96000, 3000.0, 22050},
                                           RateCase{96000, 16000, 200.0, 96000}));

} // namespace
