#pragma once
// Test signals for the plug-in tests and the measurement of what comes out:
// sines at a note plus a detune, quiet noise without pitch, the frequency of
// a steady sine from its zero crossings, and a whole run of a signal through
// an instance in blocks.

#include "plugin/PluginModule.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace ZindraTest
{

// Frequency of MIDI note n detuned by `cents`, on A = 440 Hz.
inline double noteHz(double midiNote, double cents = 0)
{
    return 440.0 * std::exp2((midiNote - 69.0 + cents / 100.0) / 12.0);
}

inline double centsBetween(double hz, double reference)
{
    return 1200.0 * std::log2(hz / reference);
}

inline std::vector<float> sine(double hz, double fs, size_t frames, double amplitude = 0.5)
{
    std::vector<float> out(frames);
    for (size_t n = 0; n < frames; ++n)
        out[n] = float(amplitude * std::sin(2 * std::numbers::pi * hz * double(n) / fs));
    return out;
}

// White noise of the given peak level from a fixed seed.
inline std::vector<float> noise(size_t frames, double peak, uint32_t seed = 1)
{
    std::vector<float> out(frames);
    uint32_t state = seed;
    for (float& v : out)
    {
        state = state * 1664525u + 1013904223u;
        v = float(peak * (double(state >> 8) / double(1u << 23) * 2.0 - 1.0));
    }
    return out;
}

// Frequency of a steady sine in [begin, end) from its rising zero crossings,
// placed between samples by linear interpolation.
inline double sineFrequency(const std::vector<float>& y, size_t begin, size_t end, double fs)
{
    double first = -1, last = -1;
    int periods = -1;
    for (size_t n = begin + 1; n < end; ++n)
        if (y[n - 1] < 0 && y[n] >= 0)
        {
            last = double(n - 1) + double(y[n - 1]) / double(y[n - 1] - y[n]);
            if (first < 0) first = last;
            ++periods;
        }
    return periods > 0 ? periods * fs / (last - first) : 0;
}

// Runs one input channel (copied to every input) through the instance in
// blocks of `block` frames and returns every output channel.
inline std::vector<std::vector<float>> runThrough(const PluginInstance& plugin,
                                                  const std::vector<float>& input, int block,
                                                  int numInputs = 2, int numOutputs = 2)
{
    std::vector<std::vector<float>> in(size_t(numInputs), input);
    std::vector<std::vector<float>> out(size_t(numOutputs), std::vector<float>(input.size()));
    for (size_t at = 0; at < input.size(); at += size_t(block))
    {
        const int frames = int(std::min(input.size() - at, size_t(block)));
        plugin.process(in, out, int(at), frames);
    }
    return out;
}

} // namespace ZindraTest
