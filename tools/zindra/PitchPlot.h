// A picture of pitch over time: the pitch detected in the input and the pitch of the
// corrected output, drawn as two curves over rows at the notes of the scale, with a title
// and a legend. Written as PNG with cairo, through a temporary file beside the target.
#pragma once

#include "tools/zindra/PitchEstimator.h"

#include <string>
#include <vector>

namespace ZindraTool
{

class PitchPlot
{
public:
    // How far both signals stay from the scale: medians of the distance, in cents, from
    // each moment's pitch to the nearest note of the scale (NaN when a signal had no pitch).
    struct Summary
    {
        double inputCents;
        double outputCents;
        double voicedSeconds; // input time with a pitch
    };

    // `outputDelay`: samples by which the output lags the input (0 when compensated).
    PitchPlot(double sampleRate, int64_t outputDelay);

    void pushInput(float sample) { mInput.push(sample); }
    void pushOutput(float sample) { mOutput.push(sample); }

    // The scale: pitch classes counted from A (0 = A, 1 = A#, ... 11 = G#), and the
    // frequency of A4 they are tuned to.
    void setScale(const bool notes[12], double referenceA);
    // The line above the plot, for example the plug-in and its program.
    void setTitle(const std::string& title) { mTitle = title; }

    Summary summary() const;
    bool write(const std::string& path, std::string& error) const;

    // Frees the font caches cairo's text drawing builds up; called once before the program
    // ends, so that leak checkers see only real leaks.
    static void releaseFontCaches();

    int width() const { return kWidth; }
    int height() const { return kHeight; }

private:
    static constexpr int kWidth = 1200;
    static constexpr int kHeight = 600;

    double noteOf(double hz) const; // MIDI note number, fractional
    // Cents from `note` to the nearest note of the scale; NaN when the scale is empty.
    double centsOffScale(double note) const;
    // Notes over time of one estimator, NaN where there is no pitch.
    std::vector<double> notesOf(const PitchEstimator& estimator) const;

    PitchEstimator mInput;
    PitchEstimator mOutput;
    double mOutputDelaySeconds;
    bool mNotes[12] = {true, true, true, true, true, true, true, true, true, true, true, true};
    double mReferenceA = 440.0;
    std::string mTitle;
};

} // namespace ZindraTool
