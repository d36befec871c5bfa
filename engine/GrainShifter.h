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
// delay at its centre). P is the input's own pulse spacing where the grain
// is cut (pulseSpacing(): the lag, near the tracker's period, at which the
// period before the centre best matches the one before it), not the
// tracker's period itself: the output's pitch is the spacing of its grains,
// and the tracker's reading, some cents off the pulses from one period to
// the next, would be heard in it. The next grain's centre lies P / r later
// in the output, and one period later in the input, so its delay is
// D + P / r - P; it then moves part of the way to the centre of energy of
// the period around it (lockToPulse()), and the grain after it moves in the
// output by that move over r, so that the output's pulses keep the input's
// spacing over r. Raising the pitch, where the grains overlap deeply, the
// lock moves half-way, which settles the grains on the pulses within a few
// periods; lowering or keeping it, where each output period is mostly one
// grain and the lock's jitter would be the output's, it moves half-way for
// the first 8 grains of a voiced stretch and 2 % after, enough to keep them
// from drifting off. When D leaves a band of one period around the latency
// the grain is cut one period earlier or later (a period repeated or
// skipped), which keeps the output within half a period of the input's
// timing. A grain always starts at the foot of its window: one due before
// the current sample (the period grew) has its centre moved later. At
// r = 1 and phi = 1 the windows sum to about one and the output is the
// input delayed by D. Without a pitch (breath, consonants) the grains are a
// fixed 5 ms pseudo-period at r = 1, not locked: the noise passes at its
// pitch, resampled by phi.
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
    // Lags pulseSpacing() tries: within 2 % of the longest period at 192 kHz.
    static constexpr std::size_t kMaxLags = 256;

    void startGrain(double period, double ratio, double formant, bool voiced);
    // Moves the next grain's centre delay the share rate of the way towards
    // the energy of its period; returns the move.
    double lockToPulse(double period, double rate);
    // The input's pulse spacing at the next grain's centre, near period.
    double pulseSpacing(double period) const;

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
    int mVoicedGrains = 0;   // grains since the pitch began, up to kSettleGrains
    bool mStarted = false;
};

} // namespace Kovra
