#pragma once
// A small effect and a recording host for the tests of the effect base.
// TestEffect has five parameters of the three kinds, three programs filled
// from an embedded preset text, one command and two published values; it
// records what the framework calls on it. RecordingHost answers the host
// callbacks the effect sends and keeps the automation messages.

#include "framework/KEffect.h"
#include "framework/KEffectEditor.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace KovraTest
{

using namespace Kovra;

struct RecordingHost
{
    std::string mVendor;  // empty: the host has no vendor name
    std::string mProduct; // empty: the host has no product name
    std::vector<std::pair<int, float>> mAutomation;

    // Connects the host to an effect's record (the record's user field).
    void attach(AudioEffect& effect) { effect.getAeffect()->user = this; }

    static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                              void* ptr, float opt)
    {
        if (opcode == audioMasterVersion) return kVstVersion;
        auto* host = effect != nullptr ? static_cast<RecordingHost*>(effect->user) : nullptr;
        if (host == nullptr) return 0;
        switch (opcode)
        {
        case audioMasterAutomate:
            host->mAutomation.emplace_back(index, opt);
            return 1;
        case audioMasterGetVendorString:
            std::strcpy(static_cast<char*>(ptr), host->mVendor.c_str());
            return host->mVendor.empty() ? 0 : 1;
        case audioMasterGetProductString:
            std::strcpy(static_cast<char*>(ptr), host->mProduct.c_str());
            return host->mProduct.empty() ? 0 : 1;
        default:
            return 0;
        }
    }
};

// An editor that only counts redraw requests.
class CountingEditor : public KEffectEditor
{
public:
    explicit CountingEditor(AudioEffect* owner) : KEffectEditor(owner) {}
    void refresh() override { ++mRefreshes; }
    int mRefreshes = 0;
};

class TestEffect : public KEffect
{
public:
    enum Parameter
    {
        kGain,     // linear -80 ... -10 dB in 70 steps
        kFreq,     // logarithmic 40 ... 2000 Hz
        kEnable,   // switch
        kHuge,     // linear 0 ... 1e18 with 20 decimals: display texts of up to 40 characters
        kLongName, // an identifier longer than a host shows
        kNumParameters
    };
    static constexpr int kNumPrograms = 3;
    static constexpr int kMaxChannels = 8;

    explicit TestEffect(audioMasterCallback host = RecordingHost::callback)
        : KEffect(host, kNumPrograms, kNumParameters, 2, 2)
    {
        auto* gain = new KRangeParam("Gain");
        gain->setUnit("dB");
        gain->mMin = -80.0;
        gain->mMax = -10.0;
        gain->mSteps = 70;
        gain->setDefaultValue(-50.0);
        mParameters.add(gain);

        auto* freq = new KLogRangeParam("Freq");
        freq->setLongName("Frequency");
        freq->setUnit("Hz");
        freq->mMin = 40.0;
        freq->mMax = 2000.0;
        freq->setDefaultValue(440.0);
        mParameters.add(freq);

        auto* enable = new KSwitchParam("Enable");
        enable->setDefaultNormalised(1.0);
        mParameters.add(enable);

        auto* huge = new KRangeParam("Huge");
        huge->mMax = 1e18;
        huge->setDecimals(20);
        mParameters.add(huge);

        auto* longName = new KRangeParam("VeryLongIdentifier");
        longName->setUnit("millimetres");
        mParameters.add(longName);

        mBank.initialise(kNumPrograms, &mParameters);
        loadPresets("KEffectTestPresets.txt");
        mCommands.add(new KEffectCommand("SelectScale", 0));
        mFeatures.add(new KEffectFeature("Level", &mLevel));
        mFeatures.add(new KEffectFeature("Count", &mCount));
    }

    // Identity.
    const char* getPlugName() override { return mName; }
    const char* getPlugVendor() override { return mVendor; }
    const char* getPlugProduct() override { return mProduct; }
    const char* getPlugVersion() override { return mVersion; }
    const char* getPlugBuild() override { return "2.8"; }
    const char* getPlugBuildDate() override { return "06 May 2021"; }
    const char* getPlugPlatform() override { return "Linux64"; }
    VstInt32 getVendorVersion() override { return 2800; }

    void resetProcessing() override { ++mResets; }
    bool supportsChannels(int numInputs, int numOutputs) override
    {
        return numInputs >= 1 && numInputs <= 2 && numOutputs >= 1 && numOutputs <= 2;
    }
    void applyParameters() override { ++mApplied; }
    void parameterChanged(int index) override { mChanged.push_back(index); }
    VstInt32 canDo(const char* text) override
    {
        if (mAnswersBypass && text != nullptr && std::strcmp(text, "bypass") == 0) return 1;
        return KEffect::canDo(text);
    }

    // Doubles every input: output c carries input c (or the last input).
    // Records the block's shape and channel pointers; allocates nothing.
    void processDouble(double** inputs, int numInputs, double** outputs, int numOutputs,
                       int frames) override
    {
        ++mBlocks;
        mFrames = frames;
        mNumInputs = numInputs;
        mNumOutputs = numOutputs;
        for (int c = 0; c < std::min(numInputs, kMaxChannels); ++c)
            mInputs[c] = inputs[c];
        for (int c = 0; c < std::min(numOutputs, kMaxChannels); ++c)
            mOutputs[c] = outputs[c];
        for (int c = 0; c < numOutputs; ++c)
        {
            const double* in = inputs[std::min(c, numInputs - 1)];
            for (int i = 0; i < frames; ++i)
                outputs[c][i] = 2.0 * in[i];
        }
    }

    // Protected parts the tests look at.
    ProcessBuffers& buffers() { return mBuffers; }

    const char* mName = "Test Effect";
    const char* mVendor = "Kovra";
    const char* mProduct = "Test Product";
    const char* mVersion = "2.8";
    bool mAnswersBypass = false;

    int mResets = 0;
    int mApplied = 0;
    std::vector<int> mChanged;
    int mBlocks = 0;
    int mFrames = -1;
    int mNumInputs = -1;
    int mNumOutputs = -1;
    double* mInputs[kMaxChannels] = {};
    double* mOutputs[kMaxChannels] = {};

    double mLevel = 0.0;
    int32_t mCount = 0;
};

// Sends one opcode through the record's dispatcher, as a host does.
inline VstIntPtr dispatch(AudioEffect& effect, VstInt32 opcode, VstInt32 index = 0,
                          VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
{
    AEffect* record = effect.getAeffect();
    return record->dispatcher(record, opcode, index, value, ptr, opt);
}

} // namespace KovraTest
