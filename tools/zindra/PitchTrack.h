// The pitch of a mono signal over time, from aubio, the field's standard pitch library, so
// that plots and reports measure the plug-in with a detector that is not its own. aubio's
// YIN (its "yinfast" form, which computes YIN's difference function through the FFT with
// the same result) runs on a window of about 46 ms every 5.8 ms (at 44.1 kHz); a frame
// counts as pitched where aubio's confidence in its estimate is high enough, the signal is
// above aubio's silence gate, and the frequency lies in a singer's range. (aubio's YINFFT,
// with its spectral weighting, reads low voices up to 30 cents sharp: no use for cents.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ZindraTool
{

class PitchTrack
{
public:
    explicit PitchTrack(double sampleRate);
    ~PitchTrack();
    PitchTrack(const PitchTrack&) = delete;
    PitchTrack& operator=(const PitchTrack&) = delete;

    // The detector, as a caption names it.
    static const char* detectorName() { return "aubio YIN"; }
    // aubio's confidence from which a frame has a pitch.
    static constexpr double kVoicing = 0.8;

    void push(float sample);
    void push(const float* samples, size_t count);

    // One frame per hop.
    size_t size() const { return mHz.size(); }
    // The frequency of frame i in Hz; 0 where it has no pitch.
    double hz(size_t i) const { return mHz[i]; }
    double confidence(size_t i) const { return mConfidence[i]; }
    // The RMS level of the hop that frame i took in, the newest samples of its window.
    double level(size_t i) const { return mLevel[i]; }
    // Seconds from the signal's start to the centre of the hop of frame i.
    double hopTimeOf(size_t i) const { return (double(i) + 0.5) * mHop / mSampleRate; }
    // Seconds from the signal's start to the moment frame i describes. YIN compares the
    // first half of its window with itself shifted by up to half a window, so an estimate
    // tells about the window's first three quarters, centred a quarter window before the
    // window's middle: where a note changes, the estimate changes when that point passes.
    double timeOf(size_t i) const;
    // Frames whose windows overlap a given frame's hop: the window in hops.
    size_t windowFrames() const { return mWindow / mHop; }
    double hopSeconds() const { return double(mHop) / mSampleRate; }
    // The frequencies with short slips removed, for drawing: each pitched frame becomes the
    // median of the pitched frames among the nine around it (52 ms at 44.1 kHz), which
    // takes out single wrong frames at note changes and leaves held notes where they are.
    std::vector<double> smoothed() const;

private:
    double mSampleRate;
    unsigned mWindow; // samples per analysis window
    unsigned mHop;    // samples between frames
    struct Detector;  // aubio's objects, kept out of this header with aubio's macros
    std::unique_ptr<Detector> mDetector;
    unsigned mFill = 0; // samples of the current hop gathered so far
    std::vector<float> mHz;
    std::vector<float> mConfidence;
    std::vector<float> mLevel;
    double mEnergy = 0.0; // of the current hop so far
};

} // namespace ZindraTool
