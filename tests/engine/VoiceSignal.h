#pragma once
// A voice-like test signal: a smooth glottal pulse train, differentiated
// (the radiation at the lips) and sent through three formant resonators of
// an open "ah" vowel, with a little breath noise. A phrase is a list of
// notes, each a MIDI note plus a detune in cents, optionally with vibrato,
// separated by gaps of silence. Every note fades in and out over 20 ms.
// Deterministic: the same rate and phrase give the same samples.
//
// Header-only, for tests and benchmarks.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace ZindraTest
{

struct VoiceNote
{
    double midiNote;     // < 0: a gap of silence
    double cents;        // detune from the note
    double seconds;      // length
    double vibratoCents; // vibrato depth (peak), 0 = none
    double vibratoHz;    // vibrato rate

    bool isGap() const { return midiNote < 0; }
    // Frequency at calibration A = 440 Hz, detune included.
    double hz() const { return 440.0 * std::exp2((midiNote - 69.0 + cents / 100.0) / 12.0); }
};

class VoiceSignal
{
public:
    // A phrase of detuned notes of C major, two of them with vibrato.
    static std::vector<VoiceNote> defaultPhrase()
    {
        return {
            {-1, 0, 0.20, 0, 0},     // silence
            {57, 30, 0.90, 0, 0},    // A3, 30 cents sharp
            {-1, 0, 0.15, 0, 0},     //
            {60, -25, 0.90, 0, 0},   // C4, 25 cents flat
            {64, 15, 0.90, 25, 5.5}, // E4, 15 cents sharp, vibrato
            {-1, 0, 0.20, 0, 0},     //
            {55, -40, 0.90, 0, 0},   // G3, 40 cents flat
            {62, 10, 1.00, 35, 5},   // D4, 10 cents sharp, wide vibrato
            {-1, 0, 0.10, 0, 0},     //
            {65, 20, 0.90, 0, 0},    // F4, 20 cents sharp
            {-1, 0, 0.30, 0, 0},     //
        };
    }

    // The whole phrase at rate fs, peak-normalised to `peak`.
    static std::vector<double> render(double fs, const std::vector<VoiceNote>& phrase,
                                      double peak = 0.5)
    {
        VoiceSignal voice(fs);
        std::vector<double> out;
        for (const VoiceNote& note : phrase)
            voice.appendNote(note, out);
        double largest = 0;
        for (double v : out)
            largest = std::fmax(largest, std::fabs(v));
        if (largest > 0)
            for (double& v : out)
                v *= peak / largest;
        return out;
    }
    static std::vector<double> render(double fs) { return render(fs, defaultPhrase()); }

    // First sample of each note of the phrase at rate fs (one more entry:
    // the total length).
    static std::vector<std::size_t> noteStarts(double fs, const std::vector<VoiceNote>& phrase)
    {
        std::vector<std::size_t> starts;
        std::size_t at = 0;
        for (const VoiceNote& note : phrase)
        {
            starts.push_back(at);
            at += lengthOf(note, fs);
        }
        starts.push_back(at);
        return starts;
    }

    static std::size_t lengthOf(const VoiceNote& note, double fs)
    {
        return static_cast<std::size_t>(note.seconds * fs + 0.5);
    }

    // The largest sample-to-sample step of a signal.
    static double largestStep(const std::vector<double>& x)
    {
        double step = 0;
        for (std::size_t i = 1; i < x.size(); ++i)
            step = std::fmax(step, std::fabs(x[i] - x[i - 1]));
        return step;
    }

private:
    struct Resonator
    {
        double a1 = 0, a2 = 0, gain = 0, y1 = 0, y2 = 0;
        void set(double hz, double bandwidth, double fs)
        {
            const double r = std::exp(-std::numbers::pi * bandwidth / fs);
            a1 = 2 * r * std::cos(2 * std::numbers::pi * hz / fs);
            a2 = -r * r;
            gain = 1 - r;
        }
        double process(double x)
        {
            const double y = gain * x + a1 * y1 + a2 * y2;
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    explicit VoiceSignal(double fs) : mFs(fs)
    {
        // An open vowel: formants at 700, 1220 and 2600 Hz.
        mFormants[0].set(700, 110, fs);
        mFormants[1].set(1220, 120, fs);
        mFormants[2].set(2600, 160, fs);
    }

    void appendNote(const VoiceNote& note, std::vector<double>& out)
    {
        const std::size_t n = lengthOf(note, mFs);
        const double ramp = 0.02 * mFs;
        for (std::size_t i = 0; i < n; ++i)
        {
            double source = 0;
            if (!note.isGap())
            {
                const double t = static_cast<double>(i) / mFs;
                const double vibrato =
                    note.vibratoCents * std::sin(2 * std::numbers::pi * note.vibratoHz * t);
                mPhase += note.hz() * std::exp2(vibrato / 1200.0) / mFs;
                mPhase -= std::floor(mPhase);
                const double edge = std::fmin(static_cast<double>(i), static_cast<double>(n - i));
                const double envelope =
                    edge < ramp ? 0.5 - 0.5 * std::cos(std::numbers::pi * edge / ramp) : 1;
                source = envelope * glottalPulse(mPhase) + 0.01 * envelope * noise();
            }
            else
                mPhase = 0;
            // The lips radiate the derivative of the glottal flow.
            const double radiated = source - mLastSource;
            mLastSource = source;
            double y = 0;
            for (Resonator& r : mFormants)
                y += r.process(radiated);
            out.push_back(y);
        }
    }

    // Glottal flow over one period: a raised-cosine opening and closing over
    // the first 60 % of the period, closed for the rest.
    static double glottalPulse(double phase)
    {
        constexpr double kOpen = 0.6;
        if (phase >= kOpen) return 0;
        return 0.5 - 0.5 * std::cos(2 * std::numbers::pi * phase / kOpen);
    }

    // Uniform noise in [-1, 1) from a linear congruential generator.
    double noise()
    {
        mSeed = mSeed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(mSeed >> 11) / 4503599627370496.0 - 1.0;
    }

    double mFs;
    Resonator mFormants[3];
    double mPhase = 0;
    double mLastSource = 0;
    std::uint64_t mSeed = 1;
};

} // namespace ZindraTest
