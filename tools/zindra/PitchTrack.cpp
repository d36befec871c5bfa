#include "tools/zindra/PitchTrack.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>

namespace ZindraTool
{

namespace
{

// The window holds two periods of the lowest pitch looked for; the hop is an eighth of it.
constexpr double kLowestHz = 50.0;
constexpr double kHighestHz = 1600.0;
// YIN takes the first lag whose normalised difference falls below this. aubio's usual 0.15
// lets an open vowel whose first formant sits on the second harmonic read an octave high
// (the half-period dip reaches about 0.13 there); the true period's dip is far deeper.
constexpr double kTolerance = 0.05;
// aubio's gate: quieter frames have no pitch.
constexpr double kSilenceDb = -55.0;
// Frames on each side of the one that the plot's smoothing looks at.
constexpr size_t kSmoothing = 4;

} // namespace

struct PitchTrack::Detector
{
    aubio_pitch_t* pitch = nullptr;
    fvec_t* in = nullptr;
    fvec_t* out = nullptr;
    ~Detector()
    {
        if (pitch != nullptr) del_aubio_pitch(pitch);
        if (in != nullptr) del_fvec(in);
        if (out != nullptr) del_fvec(out);
    }
};

PitchTrack::PitchTrack(double sampleRate) : mSampleRate(sampleRate)
{
    mWindow = 256;
    while (mWindow < 2.0 * sampleRate / kLowestHz && mWindow < (1u << 16))
        mWindow *= 2;
    mHop = mWindow / 8;
    mDetector = std::make_unique<Detector>();
    mDetector->pitch = new_aubio_pitch("yinfast", mWindow, mHop, static_cast<uint_t>(sampleRate));
    mDetector->in = new_fvec(mHop);
    mDetector->out = new_fvec(1);
    if (mDetector->pitch != nullptr)
    {
        aubio_pitch_set_unit(mDetector->pitch, "Hz");
        aubio_pitch_set_tolerance(mDetector->pitch, static_cast<smpl_t>(kTolerance));
        aubio_pitch_set_silence(mDetector->pitch, static_cast<smpl_t>(kSilenceDb));
    }
}

PitchTrack::~PitchTrack() = default;

void PitchTrack::push(float sample)
{
    mDetector->in->data[mFill++] = sample;
    mEnergy += double(sample) * sample;
    if (mFill < mHop) return;
    mFill = 0;
    mLevel.push_back(static_cast<float>(std::sqrt(mEnergy / mHop)));
    mEnergy = 0.0;
    double hz = 0.0, confidence = 0.0;
    if (mDetector->pitch != nullptr)
    {
        aubio_pitch_do(mDetector->pitch, mDetector->in, mDetector->out);
        hz = mDetector->out->data[0];
        confidence = aubio_pitch_get_confidence(mDetector->pitch);
    }
    if (!(confidence >= kVoicing) || !(hz >= kLowestHz && hz <= kHighestHz)) hz = 0.0;
    mHz.push_back(static_cast<float>(hz));
    mConfidence.push_back(static_cast<float>(std::clamp(confidence, 0.0, 1.0)));
}

void PitchTrack::push(const float* samples, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        push(samples[i]);
}

double PitchTrack::timeOf(size_t i) const
{
    // After frame i aubio's window ends at sample (i + 1) x hop.
    return (double(i + 1) * mHop - 0.625 * mWindow) / mSampleRate;
}

std::vector<double> PitchTrack::smoothed() const
{
    std::vector<double> out(mHz.size(), 0.0);
    std::vector<double> near;
    for (size_t i = 0; i < mHz.size(); ++i)
    {
        if (mHz[i] <= 0.0f) continue;
        near.clear();
        const size_t from = i >= kSmoothing ? i - kSmoothing : 0;
        const size_t to = std::min(mHz.size(), i + kSmoothing + 1);
        for (size_t k = from; k < to; ++k)
            if (mHz[k] > 0.0f) near.push_back(mHz[k]);
        std::nth_element(near.begin(), near.begin() + near.size() / 2, near.end());
        out[i] = near[near.size() / 2];
    }
    return out;
}

} // namespace ZindraTool
