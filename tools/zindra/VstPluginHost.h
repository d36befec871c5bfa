// A VST 2.4 module hosted as a host does: through the entry point, the record's dispatcher
// and its processing entry (or with an entry point linked in). One VstPluginHost holds one
// module with one effect; the destructor suspends, closes (the effect deletes itself) and
// unloads.
//
// The host side answers the effect's callbacks: version, sample rate, block size, names,
// MIDI requests, transport position and capability questions of an offline host.
#pragma once

#include "tools/zindra/PluginHost.h"
#include "vst/VstRecords.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ZindraTool
{

class VstPluginHost final : public PluginHost
{
public:
    VstPluginHost() = default;
    ~VstPluginHost() override;

    // ---- PluginHost ---------------------------------------------------------------------
    bool load(const std::string& path, double sampleRate, int blockSize,
              std::string& error) override;
    const char* formatName() const override { return "VST 2.4"; }
    bool resume(std::string& error) override;
    void suspend() override;
    void sendMidi(const std::vector<MidiEvent>& events) override;
    void setPosition(int64_t samplePosition) override { mTime.samplePos = double(samplePosition); }
    bool process(float** inputs, float** outputs, int frames) override;
    int numInputs() const override { return mEffect->numInputs; }
    int numOutputs() const override { return mEffect->numOutputs; }
    int latency() const override { return mEffect->initialDelay; }
    std::string effectName() const override;
    std::vector<Fact> facts() const override;
    std::vector<Fact> capabilities() const override;
    int numParams() const override { return mEffect->numParams; }
    std::string parameterId(int index) const override { return parameterName(index); }
    uint32_t parameterNumber(int index) const override { return uint32_t(index); }
    std::string parameterLabel(int index) const override;
    std::string parameterDisplay(int index) const override;
    double parameterNormalised(int index) const override { return parameter(index); }
    // Found by setting the two ends and putting every parameter back (setting one limit may
    // move another, as MaxFreq follows MinFreq).
    bool parameterEnds(int index, std::string& low, std::string& high) override;
    std::vector<std::string> parameterChoices(int) const override { return {}; }
    bool takesParameterText(int index) const override;
    bool setParameterText(int index, const std::string& text) override;
    void setParameterNormalised(int index, double value) override
    {
        setParameter(index, static_cast<float>(value));
    }
    int numPrograms() const override { return mEffect->numPrograms; }
    std::string programName(int index) const override;
    int program() const override;
    void setProgram(int index) override;

    // ---- The record, for hosts that speak VST 2.4 themselves ------------------------------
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
    bool isResumed() const { return mResumed; }
    // Delivers the events of the next block (before process()).
    void sendEvents(VstEvents* events);

    VstInt32 uniqueId() const { return mEffect->uniqueID; }
    VstInt32 flags() const { return mEffect->flags; }

    // Names and texts the effect reports; empty when it has none.
    std::string vendorString() const;
    std::string productString() const;
    VstInt32 vendorVersion() const;
    VstInt32 category() const;
    // 1 yes, -1 no, 0 don't know.
    VstInt32 canDo(const char* capability) const;

    std::string parameterName(VstInt32 index) const;
    float parameter(VstInt32 index) const;
    void setParameter(VstInt32 index, float value) const;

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
    bool mResumed = false;
    VstTimeInfo mTime{};
    // The events of the next block: VstMidiEvent records and the VstEvents list of them
    // (its head, then one pointer per event).
    std::vector<VstMidiEvent> mMidi;
    std::vector<VstIntPtr> mEventList;
};

} // namespace ZindraTool
