// The command's signal helpers: rate conversion while reading and the plot's pitch
// estimator.
#include "tools/SoundFiles.h"
#include "tools/zindra/AudioFile.h"
#include "tools/zindra/PitchEstimator.h"
#include "tools/zindra/Resampler.h"

#include <gtest/gtest.h>

#include <cmath>

using ZindraTool::AudioReader;
using ZindraTool::PitchEstimator;
using ZindraTool::Resampler;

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
};

class ResamplerRates : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(ResamplerRates, KeepsDurationFrequencyAndLevel)
{
    const RateCase& c = GetParam();
    sound::ScratchFolder folder;
    sound::Sound tone{c.from, {sound::sine(c.hz, 0.5, c.from, static_cast<size_t>(c.from))}};
    ASSERT_TRUE(sound::write(folder.path("tone.wav"), tone));

    AudioReader reader;
    std::string error;
    ASSERT_TRUE(reader.open(folder.path("tone.wav"), error)) << error;
    Resampler resampler;
    resampler.setup(reader, c.to);
    EXPECT_EQ(resampler.frames(), c.to);

    std::vector<std::vector<float>> block;
    std::vector<float> out;
    for (;;)
    {
        const int64_t got = resampler.read(block, 1000);
        ASSERT_GE(got, 0);
        if (got == 0) break;
        out.insert(out.end(), block[0].begin(), block[0].begin() + got);
    }
    ASSERT_EQ(out.size(), static_cast<size_t>(c.to));
    // Away from the ends, where the kernel runs over the file's edges.
    const size_t from = out.size() / 10, to = out.size() * 9 / 10;
    EXPECT_NEAR(frequencyOf(out, from, to, c.to), c.hz, c.hz * 1e-3);
    EXPECT_NEAR(rms(out, from, to), 0.5 / std::sqrt(2.0), 0.005);
}

INSTANTIATE_TEST_SUITE_P(Rates, ResamplerRates,
                         ::testing::Values(RateCase{44100, 48000, 1000.0},
                                           RateCase{48000, 44100, 440.0},
                                           RateCase{22050, 96000, 3000.0},
                                           RateCase{96000, 16000, 200.0}));

TEST(Resampler, GoingDownRemovesWhatNoLongerFits)
{
    // 15 kHz lies above the Nyquist frequency of 22050 Hz: it must not fold back to 7 kHz.
    sound::ScratchFolder folder;
    sound::Sound tone{48000, {sound::sine(15000.0, 0.5, 48000, 48000)}};
    ASSERT_TRUE(sound::write(folder.path("high.wav"), tone));
    AudioReader reader;
    std::string error;
    ASSERT_TRUE(reader.open(folder.path("high.wav"), error));
    Resampler resampler;
    resampler.setup(reader, 22050);
    std::vector<std::vector<float>> block;
    ASSERT_EQ(resampler.read(block, 22050), 22050);
    EXPECT_LT(rms(block[0], 2000, 20000), 0.5 * 1e-3); // 60 dB down
}

TEST(PitchEstimator, FindsTheFrequencyOfTonesAndNothingInSilence)
{
    const int rate = 44100;
    for (double hz : {82.4, 220.0, 440.0, 987.8})
    {
        PitchEstimator estimator(rate);
        for (float x : sound::sine(hz, 0.3, rate, rate / 2))
            estimator.push(x);
        const auto& estimates = estimator.estimates();
        ASSERT_GT(estimates.size(), 40u);
        for (size_t i = estimates.size() / 2; i < estimates.size(); ++i)
            ASSERT_NEAR(estimates[i], hz, hz * 0.003) << hz << " Hz, estimate " << i;
    }
    PitchEstimator quiet(rate);
    for (int i = 0; i < rate / 4; ++i)
        quiet.push(0.0f);
    for (double e : quiet.estimates())
        EXPECT_EQ(e, 0.0);
}

// Voices and reeds often carry more in their second harmonic than in the fundamental; the
// signal then nearly repeats after half a period, and that must not read as the octave above.
struct HarmonicCase
{
    double hz;
    double fundamental; // amplitude of the fundamental ...
    double second;      // ... and of the second harmonic
};

class PitchEstimatorHarmonics : public ::testing::TestWithParam<HarmonicCase>
{
};

TEST_P(PitchEstimatorHarmonics, ReportsTheFundamental)
{
    const HarmonicCase c = GetParam();
    const int rate = 44100;
    PitchEstimator estimator(rate);
    for (int i = 0; i < rate / 2; ++i)
    {
        const double phase = 2.0 * M_PI * c.hz * double(i) / rate;
        estimator.push(float(c.fundamental * std::sin(phase) + c.second * std::sin(2.0 * phase)));
    }
    const auto& estimates = estimator.estimates();
    ASSERT_GT(estimates.size(), 40u);
    for (size_t i = estimates.size() / 2; i < estimates.size(); ++i)
        ASSERT_NEAR(estimates[i], c.hz, c.hz * 0.003) << "estimate " << i;
}

INSTANTIATE_TEST_SUITE_P(Mixtures, PitchEstimatorHarmonics,
                         ::testing::Values(HarmonicCase{110.0, 0.3, 0.3},
                                           HarmonicCase{220.0, 0.15, 0.5},
                                           HarmonicCase{330.0, 0.12, 0.5},
                                           HarmonicCase{500.0, 0.1, 0.4}));

// The demo voice's E4 (sung 32 cents sharp on an open "a" whose first formant sits near its
// second harmonic) and its long high C, away from the note changes.
TEST(PitchEstimator, FollowsTheDemoVoiceWithoutOctaveSlips)
{
    AudioReader reader;
    std::string error;
    ASSERT_TRUE(reader.open(std::string(ZINDRA_SOURCE_DIR) + "/examples/demo-voice.wav", error))
        << error;
    std::vector<std::vector<float>> channels;
    PitchEstimator estimator(reader.sampleRate());
    for (int64_t got; (got = reader.read(channels, 4096)) > 0;)
        for (int64_t i = 0; i < got; ++i)
            estimator.push(channels[0][i]);
    const std::vector<double> smoothed = estimator.smoothedEstimates();
    ASSERT_EQ(smoothed.size(), estimator.estimates().size());
    const struct
    {
        double from, to, hz;
    } notes[] = {{0.95, 1.20, 329.63 * std::pow(2.0, 32.0 / 1200.0)},
                 {7.30, 8.00, 523.25 * std::pow(2.0, -28.0 / 1200.0)}};
    for (const auto& note : notes)
        for (size_t i = 0; i < smoothed.size(); ++i)
        {
            const double t = estimator.timeOf(i);
            if (t < note.from || t > note.to) continue;
            // Within the vibrato and drift of a third of a semitone.
            ASSERT_NEAR(std::log2(smoothed[i] / note.hz) * 1200.0, 0.0, 30.0) << "at " << t << " s";
        }
}

} // namespace
