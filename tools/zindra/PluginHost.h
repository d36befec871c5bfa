// Loads a VST 2.4 module (or takes an entry point linked in) and talks to its effect exactly as a
// host does: through the entry point, the record's dispatcher and its processing entry. One
// PluginHost holds one module with one effect; the destructor suspends, closes (the effect deletes
// itself) and unloads.
//
// The host side answers the effect's callbacks: version, sample rate, block size, names,
// MIDI requests, transport position and capability questions of an offline host.
#pragma once

#include "vst/VstRecords.h"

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
    PluginHost() = default;
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // Opens the module, calls its entry ("VSTPluginMain", or "main" of older modules) and
    // checks the record; then effOpen. False with a one-line reason in `error`.
    bool load(const std::string& path, std::string& error);
    // The same with an entry point linked into this program; `name` stands for the module
    // in messages.
    bool loadBuiltIn(VstPluginMainProc entry, const std::string& name, std::string& error);
    bool isLoaded() const { return mEffect != nullptr; }
    AEffect* effect() const { return mEffect; }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f) const;

    // The sample rate and largest block the host answers to the effect's questions, also
    // while the effect is being created (call before load()).
    void setHostRate(double sampleRate, VstInt32 blockSize);
    // Tells the effect the sample rate and largest block (and answers with them from now on).
    void configure(double sampleRate, VstInt32 blockSize);
    // effMainsChanged on and off. Latency is read again after resuming.
    void resume();
    void suspend();
    bool isResumed() const { return mResumed; }

    // Processes one block: numInputs() input and numOutputs() output channels.
    void process(float** inputs, float** outputs, VstInt32 frames);
    // Delivers the events of the next block (before process()).
    void sendEvents(VstEvents* events);
    // Where the next block starts, in samples since resume(); reported to the effect.
    void setPosition(int64_t samplePosition) { mTime.samplePos = double(samplePosition); }

    VstInt32 numInputs() const { return mEffect->numInputs; }
    VstInt32 numOutputs() const { return mEffect->numOutputs; }
    VstInt32 numParams() const { return mEffect->numParams; }
    VstInt32 numPrograms() const { return mEffect->numPrograms; }
    VstInt32 latency() const { return mEffect->initialDelay; }
    VstInt32 uniqueId() const { return mEffect->uniqueID; }
    VstInt32 flags() const { return mEffect->flags; }
    double sampleRate() const { return mSampleRate; }

    // Names and texts the effect reports; empty when it has none.
    std::string effectName() const;
    std::string vendorString() const;
    std::string productString() const;
    VstInt32 vendorVersion() const;
    VstInt32 category() const;
    // 1 yes, -1 no, 0 don't know.
    VstInt32 canDo(const char* capability) const;

    std::string parameterName(VstInt32 index) const;
    std::string parameterLabel(VstInt32 index) const;
    std::string parameterDisplay(VstInt32 index) const;
    float parameter(VstInt32 index) const;
    void setParameter(VstInt32 index, float value) const;
    // True when the effect takes parameter values as text in display units.
    bool takesParameterText(VstInt32 index) const;
    bool setParameterText(VstInt32 index, const std::string& text) const;
    // The parameter whose name (as the effect reports it) equals `name` ignoring case; -1.
    VstInt32 findParameter(const std::string& name) const;

    std::string programName(VstInt32 index) const;
    VstInt32 program() const;
    void setProgram(VstInt32 index) const;
    // The program named `name` (exactly, else ignoring case); -1.
    VstInt32 findProgram(const std::string& name) const;

private:
    static VstIntPtr hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                  void* ptr, float opt);
    VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    std::string text(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0) const;
    // Runs the entry point and checks its record; then effOpen.
    bool start(VstPluginMainProc entry, const std::string& path, std::string& error);
    void unload();

    void* mModule = nullptr;
    AEffect* mEffect = nullptr;
    double mSampleRate = 44100.0;
    VstInt32 mBlockSize = 512;
    bool mResumed = false;
    VstTimeInfo mTime{};
};

} // namespace ZindraTool
