// A picture of pitch over time: the pitch detected in the input and the pitch of the
// corrected output, drawn as two curves over horizontal lines at the notes of the scale.
// Written as PNG with cairo, through a temporary file beside the target.
#pragma once

#include "tools/zindra/PitchEstimator.h"

#include <string>

namespace ZindraTool
{

class PitchPlot
{
public:
    // `outputDelay`: samples by which the output lags the input (0 when compensated).
    PitchPlot(double sampleRate, int64_t outputDelay);

    void pushInput(float sample) { mInput.push(sample); }
    void pushOutput(float sample) { mOutput.push(sample); }

    // The scale: pitch classes counted from A (0 = A, 1 = A#, ... 11 = G#), and the
    // frequency of A4 they are tuned to.
    void setScale(const bool notes[12], double referenceA);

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

    PitchEstimator mInput;
    PitchEstimator mOutput;
    double mOutputDelaySeconds;
    bool mNotes[12] = {true, true, true, true, true, true, true, true, true, true, true, true};
    double mReferenceA = 440.0;
};

} // namespace ZindraTool
