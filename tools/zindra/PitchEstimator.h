// The pitch of a mono signal over time, for plots: the YIN method on overlapping frames.
// For each hop it finds the lag where the signal best repeats itself (cumulative mean
// normalised difference below a threshold), refines it between samples and reports the
// frequency, or 0 where the frame is too quiet or does not repeat.
//
// A voice with a strong second harmonic also repeats, nearly, after half its period, and
// the first dip under the threshold can be that half period: an octave too high. So a dip
// at twice the lag that is much deeper wins over the first one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZindraTool
{

class PitchEstimator
{
public:
    // Frequencies searched, Hz, and the hop between estimates, seconds.
    PitchEstimator(double sampleRate, double minHz = 50.0, double maxHz = 1500.0,
                   double hopSeconds = 0.01);

    void push(float sample);
    // One estimate per hop: the frequency at the hop's time, 0 = none.
    const std::vector<double>& estimates() const { return mEstimates; }
    // The estimates with short slips removed, for drawing: each one with a pitch becomes the
    // median of those with a pitch among the five around it (50 ms at the usual hop), which
    // takes out single wrong hops at note changes and leaves held notes where they are.
    std::vector<double> smoothedEstimates() const;
    double hopSeconds() const { return double(mHop) / mSampleRate; }
    // Seconds of signal before estimate i's frame centre.
    double timeOf(size_t i) const;

private:
    double estimate() const;

    double mSampleRate;
    int mMinLag;
    int mMaxLag;
    int mWindow; // samples compared per lag
    int mHop;
    std::vector<float> mRing; // the latest mWindow + mMaxLag samples
    int64_t mCount = 0;
    std::vector<double> mEstimates;
    mutable std::vector<double> mDiff;
    mutable std::vector<float> mFrame;
};

} // namespace ZindraTool
