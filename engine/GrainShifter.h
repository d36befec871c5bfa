#pragma once
// A pitch shifter that keeps the spectral envelope: pitch-synchronous
// overlap-add of grains (time-domain PSOLA, after Moulines and Charpentier,
// 1990), played at the Precise detection's latency.
//
// The story. A voiced sound is a train of glottal pulses, each filtered by
// the vocal tract; one period of the waveform, windowed, carries the tract's
// response (the envelope, the formants) and little else. A grain is two
// periods of the input under a Hann window, centred on an analysis mark;
// grains placed one period apart add up to the input again. Placed P / r
// apart instead, they make a voice whose pitch is r times the input's while
// each grain, and so the envelope, stays as it was: the harmonics move, the
// formants do not. Resampling each grain by a factor phi (reading it phi
// input samples per output sample, so that it lasts 2 P / phi) moves the
// envelope by phi without touching the pitch, which the spacing alone sets.
// With phi = r the grains are the input resampled: the envelope moves with
// the pitch, as in the delay-line shifter.
//
// Where the grains come from. Neighbouring grains must be cut one period
// apart, so that their overlap adds in phase, and each must hold one
// glottal pulse whole at its centre: a grain centred between two pulses
// holds the halves of both, whose spectrum has a notch in every other
// harmonic. Each grain is read at a delay D behind the newest input (the
// delay at its centre). The next grain's centre lies P / r later in the
// output, and one period later in the input, so its delay is D + P / r - P;
// it then moves half-way to the centre of energy of the period around it
// (lockToPulse()), which settles the grains on the pulses within a few
// periods and holds them there as the pitch moves. When D leaves a band of
// one period around the latency the grain is cut one period earlier or
// later (a period repeated or skipped), which keeps the output within half
// a period of the input's timing. At r = 1 and phi = 1 the windows sum to
// one and the output is the input delayed by D. Without a pitch (breath,
// consonants) the grains are a fixed 5 ms pseudo-period at r = 1, not
// locked: the noise passes at its pitch, resampled by phi.
//
// Level. Grains placed P / r apart with an output half-length P / phi
// overlap r / phi deep; scaled by phi / r, every harmonic would keep the
// level the envelope gives it at its frequency, but a voice moved up then
// has fewer harmonics under the same envelope and sounds quieter (and one
// moved down louder) by 10 log10 r dB. The grains are scaled by
// phi / sqrt(r) instead, which keeps the voice's power: the level stays
// within about a decibel of the input's (bench/sound/voice.py).
//
// Audio thread only. It reads the correction engine's input history and
// owns a fixed set of grain slots; nothing allocates after setSampleRate().

#include "engine/SampleHistory.h"

#include <array>
#include <cstdint>

namespace Kovra
{

class GrainShifter
{
public:
    explicit GrainShifter(const SampleHistory& audio) : mAudio(audio) {}
    GrainShifter(const GrainShifter&) = delete;
    GrainShifter& operator=(const GrainShifter&) = delete;

    // Limits for the rate fs; the history must hold trunc(0.1 fs + 1) + 1
    // samples. Then reset().
    void setSampleRate(double fs);
    // No grain playing; the next starts at once, at the nominal delay.
    void reset();

    // One output sample for the newest input in the history. period is the
    // input's period around the read point (samples, 0 = no pitch), ratio
    // the pitch factor and formant the envelope factor (each held within
    // 1/4 ... 4).
    double render(double period, double ratio, double formant);

    // The delay the grains keep within half a period of: the engine's rest
    // delay (the look-ahead layout's by default).
    double nominalDelay() const { return mNominalDelay; }
    void setNominalDelay(double d) { mNominalDelay = d; }
    // The centre delay of the grain cut last (tests, diagnostics).
    double grainDelay() const { return mDelay; }
    int activeGrains() const { return mCount; }

private:
    struct Grain
    {
        double mDelay;     // read delay of the next sample
        double mDelayStep; // 1 - phi: the read point moves phi samples a sample
        double mCos;       // the window's phase as a unit vector
        double mSin;
        double mRotCos; // its turn per sample
        double mRotSin;
        double mGain;
        std::int64_t mLeft; // samples still to play
    };
    static constexpr int kMaxGrains = 24;

    void startGrain(double period, double ratio, double formant, bool voiced);
    // Moves the next grain's centre delay towards the energy of its period.
    void lockToPulse(double period);

    const SampleHistory& mAudio;
    std::array<Grain, kMaxGrains> mGrains{};
    int mCount = 0;
    double mNominalDelay = 0;
    double mPseudoPeriod = 0; // without a pitch
    double mMaxHalfWidth = 0; // of a grain, input samples
    double mMinDelay = 0;
    double mMaxDelay = 0;
    double mDelay = 0;       // centre delay of the last grain
    double mUntilCentre = 0; // samples from this one to the next grain's centre
    bool mStarted = false;
};

} // namespace Kovra
