// The pitch of a mono signal over time, for plots: the YIN method on overlapping frames.
// For each hop it finds the lag where the signal best repeats itself (cumulative mean
// normalised difference below a threshold), refines it between samples and reports the
// frequency, or 0 where the frame is too quiet or does not repeat.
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
