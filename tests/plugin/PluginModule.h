#pragma once
// The built Zindra.so as a host sees it: the module opened with dlopen, its
// entry point, and one effect instance driven only through the record's
// dispatcher and processing entries. TestHost answers the effect's host
// callbacks with figures a test chooses (a scanner that answers 0, a host of
// another rate) and records the automation messages it gets.

#include "vst/VstRecords.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#ifndef ZINDRA_MODULE_PATH
#error "ZINDRA_MODULE_PATH names the built Zindra.so"
#endif

namespace ZindraTest
{

struct TestHost
{
    VstIntPtr mVersion = kVstVersion;
    VstIntPtr mSampleRate = 44100;
    VstIntPtr mBlockSize = 512;
    int mWantMidi = 0;
    std::vector<std::pair<VstInt32, float>> mAutomation;

    // The host of an effect still being created (its record has no `user`
    // yet); creation is single-threaded in the tests.
    static TestHost*& creating()
    {
        static TestHost* host = nullptr;
        return host;
    }

    static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                              void* ptr, float opt)
    {
        TestHost* host = effect != nullptr && effect->user != nullptr
                             ? static_cast<TestHost*>(effect->user)
                             : creating();
        if (host == nullptr) return opcode == audioMasterVersion ? kVstVersion : 0;
        switch (opcode)
        {
        case audioMasterVersion:
            return host->mVersion;
        case audioMasterGetSampleRate:
            return host->mSampleRate;
        case audioMasterGetBlockSize:
            return host->mBlockSize;
        case audioMasterWantMidi:
            ++host->mWantMidi;
            return 1;
        case audioMasterAutomate:
            host->mAutomation.emplace_back(index, opt);
            return 1;
        default:
            return 0;
        }
    }
};

// The module, opened once per process and never closed (hosts keep modules
// loaded while any instance lives).
inline VstPluginMainProc pluginEntry()
{
    static VstPluginMainProc entry = []
    {
        void* module = dlopen(ZINDRA_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) return VstPluginMainProc(nullptr);
        return reinterpret_cast<VstPluginMainProc>(dlsym(module, "VSTPluginMain"));
    }();
    return entry;
}

// One effect of the module; closed (which deletes it) at the end.
class PluginInstance
{
public:
    explicit PluginInstance(TestHost& host) : mHost(host)
    {
        VstPluginMainProc entry = pluginEntry();
        if (entry == nullptr) return;
        TestHost::creating() = &host;
        mEffect = entry(&TestHost::callback);
        TestHost::creating() = nullptr;
        if (mEffect != nullptr) mEffect->user = &host;
    }
    ~PluginInstance()
    {
        if (mEffect != nullptr) dispatch(effClose);
    }
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    AEffect* effect() const { return mEffect; }
    explicit operator bool() const { return mEffect != nullptr; }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f) const
    {
        return mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
    }

    // What a host does before playing: open, rate, block size, resume.
    void start(float sampleRate = 44100.0f, VstInt32 blockSize = 512) const
    {
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
        dispatch(effSetBlockSize, 0, blockSize);
        dispatch(effMainsChanged, 0, 1);
    }

    std::string text(VstInt32 opcode, VstInt32 index = 0) const
    {
        char buffer[256] = {};
        dispatch(opcode, index, 0, buffer);
        return buffer;
    }
    std::string parameterName(VstInt32 i) const { return text(effGetParamName, i); }
    std::string parameterLabel(VstInt32 i) const { return text(effGetParamLabel, i); }
    std::string parameterDisplay(VstInt32 i) const { return text(effGetParamDisplay, i); }
    std::string programName() const { return text(effGetProgramName); }
    std::string programName(VstInt32 program) const
    {
        char buffer[256] = {};
        dispatch(effGetProgramNameIndexed, program, 0, buffer);
        return buffer;
    }
    VstIntPtr canDo(const char* capability) const
    {
        return dispatch(effCanDo, 0, 0, const_cast<char*>(capability));
    }
    void setProgram(VstInt32 program) const { dispatch(effSetProgram, 0, program); }
    void setParameter(VstInt32 index, float value) const
    {
        mEffect->setParameter(mEffect, index, value);
    }
    float parameter(VstInt32 index) const { return mEffect->getParameter(mEffect, index); }
    bool setParameterText(VstInt32 index, const char* text) const
    {
        return dispatch(effString2Parameter, index, 0, const_cast<char*>(text)) != 0;
    }
    VstIntPtr latency() const { return mEffect->initialDelay; }

    // Processes one block of `frames` samples per channel.
    void process(std::vector<std::vector<float>>& inputs, std::vector<std::vector<float>>& outputs,
                 int offset, int frames) const
    {
        std::vector<float*> in, out;
        for (auto& channel : inputs)
            in.push_back(channel.data() + offset);
        for (auto& channel : outputs)
            out.push_back(channel.data() + offset);
        mEffect->processReplacing(mEffect, in.data(), out.data(), frames);
    }

private:
    TestHost& mHost;
    AEffect* mEffect = nullptr;
};

// The events of one block: MIDI messages at their offsets.
class EventList
{
public:
    void add(int deltaFrames, uint8_t status, uint8_t data1, uint8_t data2)
    {
        VstMidiEvent event{};
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        event.deltaFrames = deltaFrames;
        event.midiData[0] = char(status);
        event.midiData[1] = char(data1);
        event.midiData[2] = char(data2);
        mEvents.push_back(event);
    }
    int count() const { return int(mEvents.size()); }

    // The list in the host's layout; valid until the next add().
    VstEvents* list()
    {
        mStorage.assign(sizeof(VstEvents) + mEvents.size() * sizeof(VstEvent*), 0);
        auto* events = reinterpret_cast<VstEvents*>(mStorage.data());
        events->numEvents = VstInt32(mEvents.size());
        VstEvent** slots = events->events;
        for (size_t i = 0; i < mEvents.size(); ++i)
            slots[i] = reinterpret_cast<VstEvent*>(&mEvents[i]);
        return events;
    }

    void send(const PluginInstance& plugin) { plugin.dispatch(effProcessEvents, 0, 0, list()); }

private:
    std::vector<VstMidiEvent> mEvents;
    std::vector<unsigned char> mStorage;
};

} // namespace ZindraTest
