#pragma once
// The demo voice through each built module and through the engine alone,
// block by block, for the plug-in path benchmarks (plugin_bench, clap_bench)
// and the instruction count (plugin_count). Every run uses the factory
// program "Snappy C Major" at 44.1 kHz in 512-sample blocks:
//
//   EngineRun  CorrectionEngine's block entry, the reference
//   VstRun     Zindra.so through the record's processReplacing (float) or
//              processDoubleReplacing (double), stereo in and out
//   Lv2Run     ZindraLv2.so ("Zindra", stereo, or "Zindra Mono") through its
//              descriptor's run, the control ports on "Snappy C Major" and
//              Detection Classic, an empty MIDI sequence each block
//   ClapRun    Zindra.clap through clap_entry and the plug-in's process,
//              stereo in and out, without events or with a parameter value
//              and a MIDI message in the middle of every block
//
// Every run reads the whole take, and writes its outputs into a few blocks
// used over and over, as a host's buffers are: the outputs stay in the
// cache, so a path that writes two channels in 64-bit is not charged for
// streaming a take's worth of memory the engine alone does not touch.
//
// The modules are the ones this build made; ZINDRA_VST_MODULE,
// ZINDRA_LV2_MODULE and ZINDRA_CLAP_MODULE name others (another build's, to
// compare two in alternating runs).

#include "clap/ClapAbi.h"
#include "core/ZindraPrograms.h"
#include "engine/CorrectionEngine.h"
#include "engine/VoiceSignal.h" // tests/engine/VoiceSignal.h
#include "support/QuietHost.h"
#include "vst/VstRecords.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ZindraBench
{

using Kovra::CorrectionEngine;
using Kovra::EngineSettings;
using Kovra::ZindraProgram;
using Kovra::ZindraPrograms;
using Kovra::ZindraValues;

constexpr double kRate = 44100;
constexpr int kBlock = 512;
// The output buffers' length: eight blocks, written round and round.
constexpr size_t kOutputFrames = 8 * kBlock;

// Where the block at frame `at` of the take is written.
inline size_t outputAt(size_t at)
{
    return at % kOutputFrames;
}

// Keeps the compiler from dropping writes to the buffer nobody reads.
inline void keep(const void* p)
{
    asm volatile("" : : "g"(p) : "memory");
}

// The module at the path the environment variable names, or the built one.
inline void* openModule(const char* variable, const char* built)
{
    const char* path = std::getenv(variable);
    return dlopen(path != nullptr && *path != '\0' ? path : built, RTLD_NOW | RTLD_LOCAL);
}

// The demo voice at 44.1 kHz, mono, whole blocks only (the synthetic phrase
// of tests/engine/VoiceSignal.h when the file cannot be read).
inline const std::vector<float>& voice()
{
    static const std::vector<float> samples = []
    {
        std::vector<float> out;
        SF_INFO info{};
        const std::string path = std::string(ZINDRA_SOURCE_DIR) + "/examples/demo-voice.wav";
        if (SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info))
        {
            if (info.samplerate == int(kRate) && info.channels == 1)
            {
                out.resize(size_t(info.frames));
                out.resize(size_t(sf_readf_float(file, out.data(), info.frames)));
            }
            sf_close(file);
        }
        if (out.empty())
            for (double x : ZindraTest::VoiceSignal::render(kRate))
                out.push_back(float(x));
        out.resize(out.size() / kBlock * kBlock);
        return out;
    }();
    return samples;
}

// The factory program "Snappy C Major" as the engine gets its values, read
// from the preset text the modules embed, so that the engine alone runs
// exactly the settings the plug-in runs load.
inline const ZindraValues& snappyCMajorValues()
{
    static const ZindraValues values = []
    {
        ZindraPrograms programs;
        if (programs.load())
            for (const ZindraProgram& program : programs.factory())
                if (program.name == "Snappy C Major") return program.values;
        std::fprintf(stderr, "the factory program \"Snappy C Major\" is missing\n");
        std::exit(1);
    }();
    return values;
}

inline EngineSettings snappyCMajor()
{
    return Kovra::settingsFromValues(snappyCMajorValues());
}

// The voice through the engine alone, block by block.
struct EngineRun
{
    CorrectionEngine mEngine;
    std::vector<double> mInput, mOutput;

    EngineRun()
    {
        mEngine.setSampleRate(kRate);
        mEngine.postSettings(snappyCMajor());
        mInput.assign(voice().begin(), voice().end());
        mOutput.resize(kOutputFrames);
    }
    void run()
    {
        for (size_t at = 0; at < mInput.size(); at += kBlock)
            mEngine.process(mInput.data() + at, mOutput.data() + outputAt(at), kBlock);
        keep(mOutput.data());
    }
};

// ---- VST 2.4 --------------------------------------------------------------------

inline VstPluginMainProc vstEntryPoint()
{
    static VstPluginMainProc entry = []
    {
        void* module = openModule("ZINDRA_VST_MODULE", ZINDRA_MODULE_PATH);
        return module != nullptr
                   ? reinterpret_cast<VstPluginMainProc>(dlsym(module, "VSTPluginMain"))
                   : nullptr;
    }();
    return entry;
}

inline VstIntPtr dispatch(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                          void* ptr = nullptr, float opt = 0.0f)
{
    return e->dispatcher(e, opcode, index, value, ptr, opt);
}

// One started instance of the module on "Snappy C Major".
inline AEffect* startVst()
{
    constexpr VstIntPtr kSnappyCMajor = 3;
    VstPluginMainProc entry = vstEntryPoint();
    AEffect* e = entry != nullptr ? entry(&ZindraTest::quietHost<int(kRate), kBlock>) : nullptr;
    if (e == nullptr) return nullptr;
    dispatch(e, effOpen);
    dispatch(e, effSetSampleRate, 0, 0, nullptr, float(kRate));
    dispatch(e, effSetBlockSize, 0, kBlock);
    dispatch(e, effMainsChanged, 0, 1);
    dispatch(e, effSetProgram, 0, kSnappyCMajor);
    return e;
}

inline void stopVst(AEffect* e)
{
    dispatch(e, effMainsChanged, 0, 0);
    dispatch(e, effClose);
}

// The voice through the VST module in Sample (float: processReplacing,
// double: processDoubleReplacing).
template <typename Sample> struct VstRun
{
    AEffect* mEffect = startVst();
    std::vector<Sample> mLeft{voice().begin(), voice().end()}, mRight = mLeft;
    std::vector<Sample> mOutLeft = std::vector<Sample>(kOutputFrames);
    std::vector<Sample> mOutRight = std::vector<Sample>(kOutputFrames);

    ~VstRun()
    {
        if (mEffect != nullptr) stopVst(mEffect);
    }
    void run()
    {
        for (size_t at = 0; at < mLeft.size(); at += kBlock)
        {
            Sample* in[2] = {mLeft.data() + at, mRight.data() + at};
            Sample* out[2] = {mOutLeft.data() + outputAt(at), mOutRight.data() + outputAt(at)};
            if constexpr (sizeof(Sample) == sizeof(float))
                mEffect->processReplacing(mEffect, in, out, kBlock);
            else
                mEffect->processDoubleReplacing(mEffect, in, out, kBlock);
        }
        keep(mOutLeft.data());
    }
};

// ---- LV2 ------------------------------------------------------------------------

// The LV2 module's descriptors: 0 "Zindra", 1 "Zindra Mono".
inline const LV2_Descriptor* lv2Descriptor(uint32_t index)
{
    static LV2_Descriptor_Function entry = []
    {
        void* module = openModule("ZINDRA_LV2_MODULE", ZINDRA_LV2_MODULE_PATH);
        return module != nullptr
                   ? reinterpret_cast<LV2_Descriptor_Function>(dlsym(module, "lv2_descriptor"))
                   : nullptr;
    }();
    return entry != nullptr ? entry(index) : nullptr;
}

inline LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri)
{
    auto* uris = static_cast<std::vector<std::string>*>(handle);
    for (size_t i = 0; i < uris->size(); ++i)
        if ((*uris)[i] == uri) return LV2_URID(i + 1);
    uris->emplace_back(uri);
    return LV2_URID(uris->size());
}

// The voice through one LV2 instance with 2 ("Zindra") or 1 ("Zindra Mono")
// channels.
struct Lv2Run
{
    std::vector<std::string> mUris;
    LV2_URID_Map mMap{&mUris, &mapUri};
    LV2_Feature mMapFeature{LV2_URID__map, &mMap};
    const LV2_Feature* mFeatures[2] = {&mMapFeature, nullptr};
    const LV2_Descriptor* mDescriptor;
    LV2_Handle mHandle = nullptr;
    int mChannels;
    float mControls[26] = {};
    float mEnabled = 1, mLatency = 0;
    uint64_t mSequence[4] = {};
    std::vector<float> mLeft = voice(), mRight = voice();
    std::vector<float> mOutLeft = std::vector<float>(kOutputFrames);
    std::vector<float> mOutRight = std::vector<float>(kOutputFrames);

    explicit Lv2Run(int channels)
        : mDescriptor(lv2Descriptor(channels == 2 ? 0 : 1)), mChannels(channels)
    {
        if (mDescriptor == nullptr) return;
        mHandle = mDescriptor->instantiate(mDescriptor, kRate, "", mFeatures);
        if (mHandle == nullptr) return;
        // "Snappy C Major" in display units, then Detection Classic.
        const float snappy[25] = {80, 800, -50, 2, 100, 100, 1, 50, 1, 0, 1, 1,  0,
                                  1,  0,   1,   1, 0,   1,   0, 0,  0, 0, 1, 440};
        std::memcpy(mControls, snappy, sizeof snappy);
        mControls[25] = 0;
        for (uint32_t i = 0; i < 26; ++i)
            mDescriptor->connect_port(mHandle, i, &mControls[i]);
        mDescriptor->connect_port(mHandle, 26, &mEnabled);
        mDescriptor->connect_port(mHandle, 27, &mLatency);
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(mSequence);
        sequence->atom.type = mapUri(&mUris, LV2_ATOM__Sequence);
        sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
        mDescriptor->connect_port(mHandle, 28, sequence);
        mDescriptor->activate(mHandle);
    }
    ~Lv2Run()
    {
        if (mHandle != nullptr) mDescriptor->cleanup(mHandle);
    }
    void run()
    {
        for (size_t at = 0; at < mLeft.size(); at += kBlock)
        {
            mDescriptor->connect_port(mHandle, 29, mLeft.data() + at);
            if (mChannels == 2)
            {
                mDescriptor->connect_port(mHandle, 30, mRight.data() + at);
                mDescriptor->connect_port(mHandle, 31, mOutLeft.data() + outputAt(at));
                mDescriptor->connect_port(mHandle, 32, mOutRight.data() + outputAt(at));
            }
            else
                mDescriptor->connect_port(mHandle, 30, mOutLeft.data() + outputAt(at));
            mDescriptor->run(mHandle, kBlock);
        }
        keep(mOutLeft.data());
    }
};

// ---- CLAP -----------------------------------------------------------------------

inline const Kovra::Clap::PluginFactory* clapFactory()
{
    using namespace Kovra::Clap;
    static const PluginFactory* f = []() -> const PluginFactory*
    {
        void* module = openModule("ZINDRA_CLAP_MODULE", ZINDRA_CLAP_MODULE_PATH);
        if (module == nullptr) return nullptr;
        auto* entry = static_cast<const PluginEntry*>(dlsym(module, "clap_entry"));
        if (entry == nullptr || !entry->init(ZINDRA_CLAP_MODULE_PATH)) return nullptr;
        return static_cast<const PluginFactory*>(entry->get_factory(kPluginFactoryId));
    }();
    return f;
}

// A list of parameter values and MIDI messages.
struct ClapEvents
{
    std::vector<Kovra::Clap::EventParamValue> params;
    std::vector<Kovra::Clap::EventMidi> midi;
    std::vector<const Kovra::Clap::EventHeader*> order;
    Kovra::Clap::InputEvents list{
        this,
        [](const Kovra::Clap::InputEvents* l)
        { return uint32_t(static_cast<ClapEvents*>(l->ctx)->order.size()); },
        [](const Kovra::Clap::InputEvents* l, uint32_t i)
        { return static_cast<ClapEvents*>(l->ctx)->order[i]; }};
    void param(uint32_t time, Kovra::Clap::Id id, double value)
    {
        using namespace Kovra::Clap;
        EventParamValue e{};
        e.header = {sizeof e, time, kCoreEventSpaceId, kEventParamValue, 0};
        e.param_id = id;
        e.note_id = -1;
        e.port_index = e.channel = e.key = -1;
        e.value = value;
        params.push_back(e);
    }
    void link()
    {
        order.clear();
        for (auto& e : params)
            order.push_back(&e.header);
        for (auto& e : midi)
            order.push_back(&e.header);
    }
};

inline Kovra::Clap::Host makeClapHost()
{
    Kovra::Clap::Host host{};
    host.clap_version = Kovra::Clap::kVersion;
    host.name = host.vendor = host.url = host.version = "bench";
    host.get_extension = [](const Kovra::Clap::Host*, const char*) -> const void*
    { return nullptr; };
    host.request_restart = host.request_process =
        host.request_callback = [](const Kovra::Clap::Host*) {};
    return host;
}

// The voice through one CLAP instance; with events, a parameter value and a
// MIDI message in the middle of every block.
struct ClapRun
{
    Kovra::Clap::Host mHost = makeClapHost();
    const Kovra::Clap::Plugin* mPlugin = nullptr;
    std::vector<float> mLeft = voice(), mRight = voice();
    std::vector<float> mOutLeft = std::vector<float>(kOutputFrames);
    std::vector<float> mOutRight = std::vector<float>(kOutputFrames);
    bool mEvents;
    uint64_t mBlocks = 0;
    ClapEvents mNone, mEven, mOdd;

    explicit ClapRun(bool events) : mEvents(events)
    {
        using namespace Kovra::Clap;
        const PluginFactory* f = clapFactory();
        if (f == nullptr) return;
        mPlugin = f->create_plugin(f, &mHost, "org.example.zindra");
        if (mPlugin == nullptr) return;
        if (!mPlugin->init(mPlugin))
        {
            mPlugin->destroy(mPlugin);
            mPlugin = nullptr;
            return;
        }
        const auto* params =
            static_cast<const PluginParams*>(mPlugin->get_extension(mPlugin, kExtParams));
        // "Snappy C Major" as parameter values (the ids are the parameter
        // table's indices; Detection on Classic, as the program has it).
        ClapEvents values;
        const ZindraValues& program = snappyCMajorValues();
        for (size_t id = 0; id < program.size(); ++id)
            values.param(0, Id(id), program[id]);
        values.link();
        OutputEvents none{nullptr, [](const OutputEvents*, const EventHeader*) { return true; }};
        params->flush(mPlugin, &values.list, &none);
        mPlugin->activate(mPlugin, kRate, 1, kBlock);
        mPlugin->start_processing(mPlugin);
        mNone.link();
        fill(mEven, 100);
        fill(mOdd, 99);
    }
    ~ClapRun()
    {
        if (mPlugin == nullptr) return;
        mPlugin->stop_processing(mPlugin);
        mPlugin->deactivate(mPlugin);
        mPlugin->destroy(mPlugin);
    }
    // Amount moves between two values, so the engine hears of each change;
    // the mod wheel moves with it.
    void fill(ClapEvents& events, double amount)
    {
        using namespace Kovra::Clap;
        events.param(kBlock / 2, 5, amount);
        EventMidi m{};
        m.header = {sizeof m, kBlock / 2, kCoreEventSpaceId, kEventMidi, 0};
        m.data[0] = 0xB0;
        m.data[1] = 1;
        m.data[2] = amount > 99.5 ? 0 : 10;
        events.midi.push_back(m);
        events.link();
    }
    void run()
    {
        using namespace Kovra::Clap;
        OutputEvents out{nullptr, [](const OutputEvents*, const EventHeader*) { return true; }};
        for (size_t at = 0; at < mLeft.size(); at += kBlock)
        {
            const ClapEvents& events = !mEvents ? mNone : (mBlocks++ & 1) != 0 ? mOdd : mEven;
            float* in[2] = {mLeft.data() + at, mRight.data() + at};
            float* outs[2] = {mOutLeft.data() + outputAt(at), mOutRight.data() + outputAt(at)};
            AudioBuffer inBuffer{in, nullptr, 2, 0, 0};
            AudioBuffer outBuffer{outs, nullptr, 2, 0, 0};
            Process p{};
            p.frames_count = kBlock;
            p.audio_inputs = &inBuffer;
            p.audio_outputs = &outBuffer;
            p.audio_inputs_count = p.audio_outputs_count = 1;
            p.in_events = &events.list;
            p.out_events = &out;
            mPlugin->process(mPlugin, &p);
        }
        keep(mOutLeft.data());
    }
};

} // namespace ZindraBench
