#pragma once
// The voice controls of the Precise detection: Transpose, Keep formants,
// Formant shift and Mix, between the correction and the output.
//
// At rest (Transpose 0, Formant shift 0, Mix 100 %) the engine plays its
// delay-line shifter as it always has and this stage does nothing at all:
// idle() says so, and the engine's loop then takes its usual path. Otherwise
// the corrected voice comes from one of two shifters:
//
// - the delay line (PreciseShifter), when the envelope is to move with the
//   pitch: Keep formants off and Formant shift 0. Transpose is then added to
//   its offset, and the formants move with every shift, as they always did;
// - the grains (GrainShifter), when the envelope is held or moved on its
//   own: Keep formants on with a transpose, or any Formant shift. The pitch
//   moves by the whole offset (correction, bend, vibrato and Transpose),
//   the envelope by Formant shift alone (Keep formants on) or by the offset
//   and Formant shift together (off).
//
// A change from one shifter to the other crosses over in 5 ms, with both
// playing. Keep formants on at Transpose 0 leaves the delay line in charge:
// a correction within a semitone moves the formants by less than one can
// hear, and the rest sound stays exactly what it was.
//
// Mix blends the corrected voice with the input at the delay line's rest
// delay (the reported latency at the common rates): dry + mix (wet - dry), with
// mix following its setting over 5 ms. Where the corrected voice is the
// delayed input itself, the blend is that input bit for bit, at any mix.
//
// Audio thread only; setSampleRate() sets up, nothing allocates.

#include "engine/GrainShifter.h"
#include "engine/PreciseShifter.h"
#include "engine/SampleHistory.h"

namespace Kovra
{

class PreciseVoice
{
public:
    explicit PreciseVoice(const SampleHistory& audio) : mAudio(audio), mGrains(audio) {}
    PreciseVoice(const PreciseVoice&) = delete;
    PreciseVoice& operator=(const PreciseVoice&) = delete;

    void setSampleRate(double fs);
    // Fades and blend straight at their settings; no grain playing.
    void reset();

    // transpose and formantShift in semitones, mix 0 ... 1.
    void setControls(double transpose, bool keepFormants, double formantShift, double mix);
    // Bypass brings every control to rest (through the fades).
    void setBypass(bool on);

    // Nothing to do: the engine plays its delay line as it is.
    bool idle() const { return mIdle; }
    // What the delay line adds to the engine's offset (semitones) while
    // this stage is not idle: the transpose where the line carries it.
    double lineOffset() const { return mLineOffset; }

    // One output sample. period is the pitch's period at the read point
    // (samples, 0 = none), offset the engine's correction plus modulation
    // (semitones), lineStep the delay line's drift for offset plus
    // lineOffset(). The line is played, and parked at its rest delay while
    // the grains alone play.
    double render(PreciseShifter& line, double period, double offset, double lineStep);

    const GrainShifter& grains() const { return mGrains; }
    // 0 = the delay line, 1 = the grains; in between during a cross-over.
    double grainLevel() const { return mGrainLevel; }

private:
    void update();

    const SampleHistory& mAudio;
    GrainShifter mGrains;
    double mFadeStep = 0; // per sample: 5 ms
    double mMixCoef = 0;  // per sample: 5 ms
    // The settings.
    double mTranspose = 0;
    bool mKeepFormants = true;
    double mFormantShift = 0;
    double mMixTarget = 1;
    bool mBypass = false;
    // What they ask for.
    bool mWantGrains = false;
    double mLineOffset = 0;
    double mFormantRatio = 1; // 2^(formantShift / 12)
    double mGrainTranspose = 0;
    // Where the fades stand.
    double mGrainLevel = 0;
    double mMix = 1;
    bool mIdle = true;
};

} // namespace Kovra
