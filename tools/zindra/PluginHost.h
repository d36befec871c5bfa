// A plug-in as the zindra commands host it, whatever its format: one module with one
// plug-in instance, its audio, MIDI, parameters and programs. VstPluginHost talks to a
// VST 2.4 module through its entry point and dispatcher, ClapPluginHost to a CLAP module
// through clap_entry; the commands see only this interface.
//
// Order of use: load(), then parameters and programs, then resume(), blocks of
// sendMidi(), setPosition() and process(), then suspend(). Everything runs on the thread
// that loaded the plug-in.
#pragma once

#include "tools/zindra/MidiFeed.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ZindraTool
{

// One block's channels for PluginHost::process: `count` channels of
// `frames` samples each, and the array of channel pointers the entry takes.
class BlockBuffers
{
public:
    BlockBuffers(int count, int frames)
        : mChannels(static_cast<size_t>(count), std::vector<float>(static_cast<size_t>(frames)))
    {
        for (auto& channel : mChannels)
            mPointers.push_back(channel.data());
    }

    size_t size() const { return mChannels.size(); }
    std::vector<float>& operator[](size_t c) { return mChannels[c]; }
    float** pointers() { return mPointers.data(); }
    const std::vector<std::vector<float>>& channels() const { return mChannels; }

private:
    std::vector<std::vector<float>> mChannels;
    std::vector<float*> mPointers;
};

class PluginHost
{
public:
    // A line of `zindra info`: what the plug-in says about itself.
    struct Fact
    {
        std::string label;
        std::string value;
    };

    PluginHost() = default;
    virtual ~PluginHost() = default;
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // Opens the module and creates its plug-in for `sampleRate` and blocks of at most
    // `blockSize` frames. False with a one-line reason in `error`.
    virtual bool load(const std::string& path, double sampleRate, int blockSize,
                      std::string& error) = 0;
    // "VST 2.4", "CLAP".
    virtual const char* formatName() const = 0;

    // ---- Processing ----------------------------------------------------------------------
    // Starts processing at the rate and block size of load(); false with a reason when the
    // plug-in refuses.
    virtual bool resume(std::string& error) = 0;
    virtual void suspend() = 0;
    // The MIDI messages of the next block, at their frames (before process()).
    virtual void sendMidi(const std::vector<MidiEvent>& events) = 0;
    // Where the next block starts, in samples since resume().
    virtual void setPosition(int64_t samplePosition) = 0;
    // One block: numInputs() input and numOutputs() output channels. False when the
    // plug-in reports a failure.
    virtual bool process(float** inputs, float** outputs, int frames) = 0;

    virtual int numInputs() const = 0;
    virtual int numOutputs() const = 0;
    // Samples, as reported after resume().
    virtual int latency() const = 0;
    double sampleRate() const { return mSampleRate; }

    // ---- What it is ----------------------------------------------------------------------
    virtual std::string effectName() const = 0;
    // The plug-in's own description, one fact a line, in the order `info` prints them.
    virtual std::vector<Fact> facts() const = 0;
    // The questions a host of this format asks, each with its answer.
    virtual std::vector<Fact> capabilities() const = 0;

    // ---- Parameters, by index 0 ... numParams() - 1 ---------------------------------------
    virtual int numParams() const = 0;
    // What --set names the parameter by.
    virtual std::string parameterId(int index) const = 0;
    // The number hosts know it by: the VST 2.4 index, the CLAP parameter id.
    virtual uint32_t parameterNumber(int index) const = 0;
    // The unit, "" when it has none.
    virtual std::string parameterLabel(int index) const = 0;
    // The value as the plug-in shows it, without the unit.
    virtual std::string parameterDisplay(int index) const = 0;
    // The value from 0 (its range's low end) to 1; switches are on from 0.5.
    virtual double parameterNormalised(int index) const = 0;
    // What it shows at the two ends of its range, without the unit; false when the plug-in
    // cannot tell.
    virtual bool parameterEnds(int index, std::string& low, std::string& high) = 0;
    // The names of its values, for a control with named choices; empty otherwise.
    virtual std::vector<std::string> parameterChoices(int index) const = 0;
    // True when the plug-in takes the value as text in display units.
    virtual bool takesParameterText(int index) const = 0;
    virtual bool setParameterText(int index, const std::string& text) = 0;
    virtual void setParameterNormalised(int index, double value) = 0;
    // The parameter whose identifier equals `id` ignoring case; -1.
    int findParameter(const std::string& id) const;

    // ---- Programs --------------------------------------------------------------------------
    virtual int numPrograms() const = 0;
    virtual std::string programName(int index) const = 0;
    // The program last chosen (the one a new instance opens on at first).
    virtual int program() const = 0;
    virtual void setProgram(int index) = 0;
    // The program named `name` (exactly, else ignoring case); -1.
    int findProgram(const std::string& name) const;

protected:
    double mSampleRate = 44100.0;
    int mBlockSize = 512;
};

} // namespace ZindraTool
