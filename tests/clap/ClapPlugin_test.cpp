// Zindra.clap through clap_entry, as a host sees it: the factory and the
// descriptors, the ports, the parameters and their texts (the VST module's),
// state, the lifecycle, and a host that hands bad input.

#include "ClapHost.h"
#include "core/ZindraParameters.h"
#include "plugin/PluginModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace ZindraTest
{
namespace
{

using Kovra::kZindraParams;
namespace ZindraParam = Kovra::ZindraParam;
constexpr Id kDetection = Id(Kovra::ZindraControl::kDetection);
// The controls CLAP carries: the 25 parameters, Detection, VibKeep and the
// voice controls (Transp, Formant, FormShft and Mix), ids 0 ... 30.
constexpr uint32_t kCount =
    uint32_t(Kovra::countCarried(kZindraParams, Kovra::ZindraFormat::kClap));
static_assert(kCount == 31);
// Their ids, in order.
std::vector<Id> carriedIds()
{
    std::vector<Id> ids;
    for (int i = 0; i < Kovra::ZindraControl::kNumControls; ++i)
        if (kZindraParams[size_t(i)].carriedBy(Kovra::ZindraFormat::kClap)) ids.push_back(Id(i));
    return ids;
}
// An id no row has.
constexpr Id kNoSuchId = Id(Kovra::ZindraControl::kNumControls);
constexpr Id kTransp = Id(Kovra::ZindraControl::kTransp);
constexpr Id kFormant = Id(Kovra::ZindraControl::kFormant);
constexpr Id kFormShft = Id(Kovra::ZindraControl::kFormShft);
constexpr Id kMix = Id(Kovra::ZindraControl::kMix);
constexpr int kBlock = 256;

// All channels get the same samples. The 220 Hz hold for 44100 Hz only; played at 8000 Hz the same
// samples are a tone of about 40 Hz. One period is about 200 samples, so a block of 256 holds a
// little more than one.
std::vector<std::vector<float>> sine(int channels, int frames)
{
    std::vector<float> x(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        x[size_t(i)] = float(0.4 * std::sin(2 * M_PI * 220.0 * i / 44100.0));
    return std::vector<std::vector<float>>(size_t(channels), x);
}

TEST(ClapPlugin, FactoryListsBothPlugInsWithTheirPorts)
{
    const PluginEntry* entry = ClapModule::get().entry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->clap_version.major, 1u);
    // An unknown or null factory id must give null, not the plug-in factory.
    EXPECT_EQ(entry->get_factory("clap.no-such-factory"), nullptr);
    EXPECT_EQ(entry->get_factory(nullptr), nullptr);
    const PluginFactory* factory = ClapModule::get().factory();
    ASSERT_NE(factory, nullptr);
    ASSERT_EQ(factory->get_plugin_count(factory), 2u);
    // With two plug-ins, index 2 is the first one out of range.
    EXPECT_EQ(factory->get_plugin_descriptor(factory, 2), nullptr);
    const char* const ids[] = {kClapStereo, kClapMono};
    const char* const names[] = {"Zindra", "Zindra Mono"};
    for (uint32_t i = 0; i < 2; ++i)
    {
        const PluginDescriptor* d = factory->get_plugin_descriptor(factory, i);
        // Fatal, unlike the checks after it, because the next lines read through the pointer.
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->id, ids[i]);
        EXPECT_STREQ(d->name, names[i]);
        EXPECT_STREQ(d->vendor, "Kovra");
        ASSERT_NE(d->features, nullptr);
        EXPECT_STREQ(d->features[0], "audio-effect");

        ClapTestHost host;
        ClapInstance plugin(host, ids[i]);
        ASSERT_TRUE(plugin);
        // Compares addresses, not contents: the instance must hand out the very descriptor the
        // factory lists.
        EXPECT_EQ(plugin.plugin()->desc, d);
        const uint32_t channels = i == 0 ? 2 : 1;
        for (bool input : {true, false})
        {
            ASSERT_EQ(plugin.audioPorts->count(plugin.plugin(), input), 1u);
            AudioPortInfo info{};
            ASSERT_TRUE(plugin.audioPorts->get(plugin.plugin(), 0, input, &info));
            EXPECT_EQ(info.channel_count, channels);
            EXPECT_STREQ(info.port_type, channels == 2 ? "stereo" : "mono");
            EXPECT_TRUE(info.flags & kAudioPortIsMain);
            // Port 1 lies just past the single port and must be refused in both directions.
            EXPECT_FALSE(plugin.audioPorts->get(plugin.plugin(), 1, input, &info));
        }
        ASSERT_EQ(plugin.notePorts->count(plugin.plugin(), true), 1u);
        EXPECT_EQ(plugin.notePorts->count(plugin.plugin(), false), 0u);
        NotePortInfo note{};
        ASSERT_TRUE(plugin.notePorts->get(plugin.plugin(), 0, true, &note));
        // An exact match, so offering a further dialect fails here as well as dropping one.
        EXPECT_EQ(note.supported_dialects, kNoteDialectClap | kNoteDialectMidi);
        EXPECT_EQ(note.preferred_dialect, kNoteDialectMidi);
    }
    ClapTestHost host;
    EXPECT_EQ(factory->create_plugin(factory, host.host(), "org.example.unknown"), nullptr);
    EXPECT_EQ(factory->create_plugin(factory, host.host(), nullptr), nullptr);
    EXPECT_EQ(factory->create_plugin(factory, nullptr, kClapStereo), nullptr);
    // Done last because it spoils the host record: the same call with a valid id must now fail on
    // the version alone.
    host.mutableHost()->clap_version = {0, 9, 0};
    EXPECT_EQ(factory->create_plugin(factory, host.host(), kClapStereo), nullptr);
}

// The 27 parameters with ids fixed forever (the table's indices), the
// table's ranges and defaults, Detection on Precise for a new instance.
TEST(ClapPlugin, ParametersComeFromTheTable)
{
    ClapTestHost host;
    ClapInstance plugin(host, kClapStereo);
    ASSERT_TRUE(plugin);
    ASSERT_EQ(plugin.params->count(plugin.plugin()), kCount);
    std::set<std::string> names;
    const std::vector<Id> ids = carriedIds();
    for (uint32_t i = 0; i < kCount; ++i)
    {
        ParamInfo info{};
        ASSERT_TRUE(plugin.params->get_info(plugin.plugin(), i, &info));
        const Id id = ids[i];
        EXPECT_EQ(info.id, id);
        EXPECT_TRUE(info.flags & kParamIsAutomatable);
        EXPECT_TRUE(names.insert(info.name).second) << info.name;
        EXPECT_EQ(plugin.value(id), info.default_value) << id;
        if (id != kDetection)
        {
            EXPECT_EQ(info.min_value, kZindraParams[id].mMin) << id;
            EXPECT_EQ(info.max_value, kZindraParams[id].mMax) << id;
            // The default on the parameter's steps, as the engine gets it.
            EXPECT_NEAR(info.default_value, kZindraParams[id].mDefault, 1e-9) << id;
        }
    }
    // The voice controls at rest: no transpose, formants kept, no formant
    // shift, all of the corrected voice.
    EXPECT_EQ(plugin.value(Id(Kovra::ZindraControl::kVibKeep)), 0.0);
    EXPECT_EQ(plugin.value(kTransp), 0.0);
    EXPECT_EQ(plugin.value(kFormant), 1.0);
    EXPECT_EQ(plugin.value(kFormShft), 0.0);
    EXPECT_EQ(plugin.value(kMix), 100.0);
    ParamInfo detection{};
    ASSERT_TRUE(plugin.params->get_info(plugin.plugin(), kDetection, &detection));
    EXPECT_STREQ(detection.name, "Detection");
    EXPECT_TRUE(detection.flags & kParamIsStepped);
    EXPECT_EQ(plugin.value(kDetection), 1.0);
    ParamInfo none{};
    EXPECT_FALSE(plugin.params->get_info(plugin.plugin(), kCount, &none));
    EXPECT_FALSE(plugin.params->get_info(plugin.plugin(), 0, nullptr));
    double v = 0;
    EXPECT_FALSE(plugin.params->get_value(plugin.plugin(), kNoSuchId, &v));
    EXPECT_FALSE(plugin.params->get_value(plugin.plugin(), 0, nullptr));
}

// value_to_text gives what the VST module displays for the same value (its
// display text and its unit), and text_to_value reads that text back to
// the value the VST module stores for it.
TEST(ClapPlugin, TextsAreTheVstModulesDisplayTexts)
{
    TestHost vstHost;
    PluginInstance vst(vstHost);
    ASSERT_TRUE(vst);
    vst.start();
    ClapTestHost host;
    ClapInstance plugin(host, kClapStereo);
    ASSERT_TRUE(plugin);
    for (int i = 0; i < ZindraParam::kNumParams; ++i)
    {
        const std::string unit = vst.parameterLabel(i);
        for (double n : {0.0, 0.013, 0.25, 0.5, 0.731, 0.999, 1.0})
        {
            SCOPED_TRACE(std::to_string(i) + " at " + std::to_string(n));
            vst.setParameter(i, float(n));
            const std::string display = vst.parameterDisplay(i);
            const std::string expected = unit.empty() ? display : display + " " + unit;
            // The value the VST module's display shows, through the CLAP
            // side's reading of that text.
            double value = -1;
            ASSERT_TRUE(
                plugin.params->text_to_value(plugin.plugin(), Id(i), expected.c_str(), &value));
            EXPECT_EQ(plugin.text(Id(i), value), expected);
            // The VST module reads the text to the same value.
            ASSERT_TRUE(vst.setParameterText(i, display.c_str()));
            EXPECT_EQ(vst.parameterDisplay(i), display);
            plugin.flushValues({{Id(i), value}});
            EXPECT_EQ(plugin.value(Id(i)), value);
            EXPECT_EQ(plugin.text(Id(i), plugin.value(Id(i))), expected);
        }
    }
    EXPECT_EQ(plugin.text(kDetection, 0), "Classic");
    EXPECT_EQ(plugin.text(kDetection, 1), "Precise");
    double value = -1;
    EXPECT_TRUE(plugin.params->text_to_value(plugin.plugin(), kDetection, "classic", &value));
    EXPECT_EQ(value, 0.0);

    // Refused: no number, an unknown id, null pointers, no room.
    const struct
    {
        Id id;
        const char* text;
    } refused[] = {{Id(ZindraParam::kGate), "loud"},
                   {Id(ZindraParam::kGate), ""},
                   {Id(ZindraParam::kNote00), "maybe"},
                   {kDetection, "Fuzzy"},
                   {kNoSuchId, "1"},
                   {Id(ZindraParam::kGate), nullptr}};
    for (const auto& r : refused)
        EXPECT_FALSE(plugin.params->text_to_value(plugin.plugin(), r.id, r.text, &value))
            << r.id << " " << (r.text ? r.text : "null");
    EXPECT_FALSE(plugin.params->text_to_value(plugin.plugin(), 0, "100", nullptr));
    char small[4];
    EXPECT_FALSE(
        plugin.params->value_to_text(plugin.plugin(), kNoSuchId, 1.0, small, sizeof small));
    EXPECT_FALSE(plugin.params->value_to_text(plugin.plugin(), 0, 100, nullptr, 10));
    EXPECT_FALSE(plugin.params->value_to_text(plugin.plugin(), 0, 100, small, 0));
    EXPECT_FALSE(plugin.params->value_to_text(plugin.plugin(), 0, std::nan(""), small, 4));
    // A short buffer gets a terminated prefix.
    ASSERT_TRUE(plugin.params->value_to_text(plugin.plugin(), 0, 1234, small, sizeof small));
    EXPECT_STREQ(small, "123");
}

// Flush while inactive sets values the host reads back at once, on the
// parameters' steps and ends; values without a number and unknown ids are
// ignored.
TEST(ClapPlugin, FlushWhileInactiveSetsValues)
{
    ClapTestHost host;
    ClapInstance plugin(host, kClapStereo);
    ASSERT_TRUE(plugin);
    const double inf = std::numeric_limits<double>::infinity();
    plugin.flushValues({{Id(ZindraParam::kGate), -33.4},
                        {Id(ZindraParam::kCorAmt), 250},
                        {Id(ZindraParam::kMinFreq), 99.6},
                        {Id(ZindraParam::kNote00 + 3), 0.2},
                        {Id(ZindraParam::kCalib), std::nan("")},
                        {Id(ZindraParam::kSpeed), inf},
                        {kDetection, 0.4},
                        {kNoSuchId + 5, 1.0}});
    EXPECT_DOUBLE_EQ(plugin.value(Id(ZindraParam::kGate)), -33.0);
    EXPECT_DOUBLE_EQ(plugin.value(Id(ZindraParam::kCorAmt)), 100.0);
    EXPECT_DOUBLE_EQ(plugin.value(Id(ZindraParam::kMinFreq)), 100.0);
    EXPECT_EQ(plugin.value(Id(ZindraParam::kNote00 + 3)), 0.0);
    EXPECT_DOUBLE_EQ(plugin.value(Id(ZindraParam::kCalib)), 440.0);
    EXPECT_DOUBLE_EQ(plugin.value(Id(ZindraParam::kSpeed)), 4.0);
    EXPECT_EQ(plugin.value(kDetection), 0.0);
    // Null lists are an empty flush.
    plugin.params->flush(plugin.plugin(), nullptr, nullptr);
    EXPECT_DOUBLE_EQ(plugin.value(Id(ZindraParam::kGate)), -33.0);
}

std::vector<std::pair<Id, double>> someValues()
{
    return {{Id(ZindraParam::kMinFreq), 87},
            {Id(ZindraParam::kMaxFreq), 1234},
            {Id(ZindraParam::kGate), -61},
            {Id(ZindraParam::kCorThrsh), 55},
            {Id(ZindraParam::kVibSpeed), 3.7},
            {Id(ZindraParam::kNote00 + 5), 0},
            {Id(ZindraParam::kMidiMode), 1},
            {kDetection, 0},
            {kTransp, -7.25},
            {kFormant, 0},
            {kFormShft, 3.5},
            {kMix, 64}};
}

TEST(ClapPlugin, StateRoundTripsExactly)
{
    ClapTestHost host;
    ClapInstance first(host, kClapStereo);
    ASSERT_TRUE(first);
    first.flushValues(someValues());
    const std::vector<unsigned char> saved = first.saveState();
    ASSERT_EQ(saved.size(), 12u + 12u * kCount);
    EXPECT_EQ(std::string(saved.begin(), saved.begin() + 4), "ZNDC");

    for (size_t chunk : {size_t(1) << 20, size_t(1), size_t(7)})
    {
        ClapTestHost otherHost;
        ClapInstance second(otherHost, kClapMono);
        ASSERT_TRUE(second);
        ASSERT_TRUE(second.loadState(saved, chunk)) << chunk;
        for (Id i : carriedIds())
            EXPECT_EQ(second.value(i), first.value(i)) << i;
        EXPECT_EQ(second.saveState(), saved);
    }
}

// A stream that is short, damaged or from another format changes nothing.
TEST(ClapPlugin, DamagedStateIsRefusedAndChangesNothing)
{
    ClapTestHost host;
    ClapInstance source(host, kClapStereo);
    ASSERT_TRUE(source);
    source.flushValues(someValues());
    const std::vector<unsigned char> good = source.saveState();

    auto withDouble = [&](uint32_t index, double v)
    {
        std::vector<unsigned char> b = good;
        std::memcpy(b.data() + 12 + 12 * index + 4, &v, 8);
        return b;
    };
    struct Bad
    {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    std::vector<Bad> bad = {
        {"empty", {}},
        {"header only", std::vector<unsigned char>(good.begin(), good.begin() + 12)},
        {"one byte short", std::vector<unsigned char>(good.begin(), good.end() - 1)},
        {"wrong magic", good},
        {"newer version", good},
        {"more values than it holds", good},
        {"an id twice", good},
        {"NaN", withDouble(3, std::nan(""))},
        {"infinity", withDouble(0, std::numeric_limits<double>::infinity())},
        {"beyond the range", withDouble(Id(ZindraParam::kGate), 5.0)},
        {"off the steps", withDouble(Id(ZindraParam::kSpeed), 4.5)},
        {"Detection 3", withDouble(kDetection, 3.0)},
    };
    bad[3].bytes[0] = 'X';
    bad[4].bytes[4] = 3;
    bad[5].bytes[8] = static_cast<unsigned char>(kCount + 1);
    bad[6].bytes[12 + 12 * 3] = 2;

    ClapTestHost targetHost;
    ClapInstance target(targetHost, kClapStereo);
    ASSERT_TRUE(target);
    const std::vector<unsigned char> before = target.saveState();
    for (const Bad& b : bad)
    {
        EXPECT_FALSE(target.loadState(b.bytes)) << b.name;
        EXPECT_EQ(target.saveState(), before) << b.name;
    }
    // From another thread than the main thread, by the host's thread-check.
    bool loaded = true;
    std::thread([&] { loaded = target.loadState(good); }).join();
    EXPECT_FALSE(loaded);
    std::thread([&] { loaded = target.plugin()->activate(target.plugin(), 44100.0, 1, 64); })
        .join();
    EXPECT_FALSE(loaded);
    // A stream that fails to read, and null streams.
    InputStream failing{nullptr, [](const InputStream*, void*, uint64_t) { return int64_t(-1); }};
    EXPECT_FALSE(target.state->load(target.plugin(), &failing));
    EXPECT_FALSE(target.state->load(target.plugin(), nullptr));
    EXPECT_FALSE(target.state->save(target.plugin(), nullptr));
    OutputStream full{nullptr,
                      [](const OutputStream*, const void*, uint64_t) { return int64_t(0); }};
    EXPECT_FALSE(target.state->save(target.plugin(), &full));
    EXPECT_EQ(target.saveState(), before);
}

// A stream of another build: version 1 (values only, in id order) loads, and
// so does a version-2 stream that misses a control (which starts at its
// default) or names one this build does not carry (skipped).
TEST(ClapPlugin, StatesOfOtherBuildsLoad)
{
    const auto u32 = [](std::vector<unsigned char>& b, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    const auto f64 = [](std::vector<unsigned char>& b, double v)
    {
        unsigned char bytes[8];
        std::memcpy(bytes, &v, 8);
        b.insert(b.end(), bytes, bytes + 8);
    };
    const auto header = [&](uint32_t version, uint32_t count)
    {
        std::vector<unsigned char> b = {'Z', 'N', 'D', 'C'};
        u32(b, version);
        u32(b, count);
        return b;
    };

    ClapTestHost host;
    ClapInstance plugin(host, kClapStereo);
    ASSERT_TRUE(plugin);
    // Version 1 held the 25 parameters and Detection; the controls added
    // since come up at their defaults, whatever they were before the load.
    plugin.flushValues({{Id(Kovra::ZindraControl::kVibKeep), 40},
                        {kTransp, 5},
                        {kFormant, 0},
                        {kFormShft, -2},
                        {kMix, 30}});
    std::vector<double> values;
    for (Id i = 0; i <= kDetection; ++i)
        values.push_back(plugin.value(i));
    values[ZindraParam::kGate] = -61;
    values[ZindraParam::kMinFreq] = 87;
    values[kDetection] = 0;

    std::vector<unsigned char> version1 = header(1, 26);
    for (double v : values)
        f64(version1, v);
    ASSERT_TRUE(plugin.loadState(version1, 5));
    for (Id i = 0; i <= kDetection; ++i)
        EXPECT_EQ(plugin.value(i), values[i]) << i;
    EXPECT_EQ(plugin.value(kTransp), 0.0);
    EXPECT_EQ(plugin.value(kFormant), 1.0);
    EXPECT_EQ(plugin.value(kFormShft), 0.0);
    EXPECT_EQ(plugin.value(kMix), 100.0);
    // Saved again, it is a version-2 stream.
    EXPECT_EQ(plugin.saveState()[4], 2);

    // Gate only, and an id from a later build: everything else at its
    // default.
    std::vector<unsigned char> partial = header(2, 2);
    u32(partial, 1000);
    f64(partial, 12345.0);
    u32(partial, ZindraParam::kGate);
    f64(partial, -61);
    ClapTestHost freshHost;
    ClapInstance fresh(freshHost, kClapStereo);
    ASSERT_TRUE(fresh);
    ASSERT_TRUE(plugin.loadState(partial));
    for (Id i : carriedIds())
        EXPECT_EQ(plugin.value(i), i == ZindraParam::kGate ? -61.0 : fresh.value(i)) << i;

    // Version 1 with another count is no stream of ours.
    std::vector<unsigned char> shortVersion1 = header(1, 25);
    for (int i = 0; i < 25; ++i)
        f64(shortVersion1, values[size_t(i)]);
    EXPECT_FALSE(plugin.loadState(shortVersion1));
}

// The whole lifecycle at the rates the engine supports, and rates it does
// not: activate refuses them and the plug-in stays usable.
TEST(ClapPlugin, LifecycleAtEveryRate)
{
    for (const char* id : {kClapStereo, kClapMono})
    {
        ClapTestHost host;
        ClapInstance plugin(host, id);
        ASSERT_TRUE(plugin);
        // The steps are called by hand, because ClapInstance::activate first takes a running
        // plug-in down and would hide the second activation.
        const Plugin* p = plugin.plugin();
        for (double rate : {8000.0, 11025.0, 44100.0, 96000.0, 192000.0, 768000.0})
        {
            SCOPED_TRACE(rate);
            ASSERT_TRUE(p->activate(p, rate, 1, 1024));
            // The refused second call must leave the first activation in force, as processing
            // starts from it on the next line.
            EXPECT_FALSE(p->activate(p, rate, 1, 1024)) << "active twice";
            ASSERT_TRUE(p->start_processing(p));
            auto in = sine(plugin.channels(), 1024), out = sine(plugin.channels(), 1024);
            // Filled with 9.0, which the limit of 2.0 below rejects, so an output sample the
            // plug-in did not write is caught. out serves only for its number of channels.
            std::vector<std::vector<float>> outputs(out.size(), std::vector<float>(1024, 9.0f));
            AudioBuffer inBuffer{nullptr, nullptr, uint32_t(in.size()), 0, 0};
            std::vector<float*> inPointers, outPointers;
            for (auto& c : in)
                inPointers.push_back(c.data());
            for (auto& c : outputs)
                outPointers.push_back(c.data());
            inBuffer.data32 = inPointers.data();
            // Marks all channels as constant beforehand; the plug-in has to clear the mask, since
            // its output varies.
            AudioBuffer outBuffer{outPointers.data(), nullptr, uint32_t(outputs.size()), 0, ~0ull};
            Process process{};
            process.frames_count = 1024;
            process.audio_inputs = &inBuffer;
            process.audio_outputs = &outBuffer;
            process.audio_inputs_count = 1;
            process.audio_outputs_count = 1;
            EXPECT_EQ(p->process(p, &process), kProcessContinue);
            EXPECT_EQ(outBuffer.constant_mask, 0u);
            for (const auto& c : outputs)
                for (float x : c)
                    ASSERT_TRUE(std::isfinite(x) && std::fabs(x) < 2.0f);
            // Reset comes while the plug-in is still active and processing. The stop and
            // deactivate after it are needed for the next rate's activate to be accepted.
            p->reset(p);
            p->stop_processing(p);
            p->deactivate(p);
        }
        // 7999 and 768001 lie one step outside the lowest and highest rates accepted above. NaN is
        // the awkward one: it compares false with any limit, so a check written as "below or
        // above" would let it through.
        for (double rate : {0.0, 7999.0, 768001.0, -44100.0, std::nan(""),
                            std::numeric_limits<double>::infinity()})
            EXPECT_FALSE(p->activate(p, rate, 1, 512)) << rate;
        // The refusals must not leave the plug-in stuck. This activation goes through the
        // instance, so its destructor undoes it.
        EXPECT_TRUE(plugin.activate(48000.0));
    }
}

// A host that restarts the plug-in from inside the latency notice, as
// Qtractor does: deactivate and activate again at the same rate. The
// plug-in is told once per new latency and ends up active.
TEST(ClapPlugin, HostRestartingFromTheLatencyNotice)
{
    ClapTestHost host;
    ClapInstance plugin(host, kClapStereo);
    ASSERT_TRUE(plugin);
    const Plugin* p = plugin.plugin();
    double rate = 0;
    int restarts = 0;
    // Runs inside the plug-in's activate() and enters it again, with rate captured by reference.
    host.onLatencyChanged = [&]
    {
        // Stops endless recursion: if each activation sent a notice, this hook and activate()
        // would call one another until the stack ran out. The assertion returns from the hook
        // only, so the test goes on and reports the failure.
        ASSERT_LT(++restarts, 10) << "the notice keeps coming";
        p->deactivate(p);
        ASSERT_TRUE(p->activate(p, rate, 1, 512));
    };
    for (double r : {8000.0, 48000.0, 48000.0, 96000.0})
    {
        // Must be set before activate(), because the hook reads it during that call.
        rate = r;
        restarts = 0;
        const int before = host.latencyChanges;
        ASSERT_TRUE(p->activate(p, rate, 1, 512));
        // Traced through the rates: at 8000 before is 0 and one notice is expected; at the first
        // 48000 it is 1, and again one is due; at the second 48000 it is 2, so none, as the
        // latency is unchanged; at 96000 one more.
        EXPECT_EQ(host.latencyChanges - before, r == 48000.0 && before > 1 ? 0 : 1) << r;
        ASSERT_TRUE(p->start_processing(p));
        auto in = sine(2, kBlock), out = sine(2, kBlock);
        EXPECT_EQ(plugin.process(in, out, 0, kBlock), kProcessContinue);
        // Done by hand because the activation bypassed the instance, whose flags are still false.
        p->stop_processing(p);
        p->deactivate(p);
    }
}

// Detection moves the latency only with Live, and the latency may change
// only while the plug-in is inactive: a switch to Live or back asks the host
// for a restart, the engine keeps its delay until then, and the activation
// after it runs the new detection and announces its latency. A switch
// between Classic and Precise needs no restart. An impulse shows the delay
// the engine delivers.
TEST(ClapPlugin, LiveWaitsForARestartToChangeTheLatency)
{
    ClapTestHost host;
    ClapInstance plugin(host, kClapMono);
    ASSERT_TRUE(plugin);
    const Plugin* p = plugin.plugin();
    ASSERT_TRUE(plugin.activate(48000.0, 1024));
    EXPECT_EQ(plugin.latency->get(p), 481u);
    auto delivered = [&]
    {
        std::vector<std::vector<float>> in(1, std::vector<float>(1024)), out = in;
        in[0][0] = 1;
        plugin.process(in, out, 0, 1024);
        return uint32_t(std::max_element(out[0].begin(), out[0].end()) - out[0].begin());
    };
    auto in = sine(1, kBlock), out = sine(1, kBlock);
    const struct
    {
        double detection;
        bool restart;
        uint32_t latency;
    } steps[] = {{0, false, 481}, {2, true, 97}, {2, false, 97}, {1, true, 481}};
    for (const auto& step : steps)
    {
        const int restarts = host.restarts;
        const int notices = host.latencyChanges;
        EventBuffer events;
        events.param(0, Kovra::ZindraControl::kDetection, step.detection);
        ASSERT_EQ(plugin.process(in, out, 0, kBlock, &events), kProcessContinue);
        EXPECT_EQ(host.restarts - restarts, step.restart ? 1 : 0) << step.detection;
        if (step.restart)
        {
            // Until the restart, the old latency holds, and so does the delay.
            EXPECT_NE(plugin.latency->get(p), step.latency);
            EXPECT_EQ(delivered(), plugin.latency->get(p));
            plugin.deactivate();
            ASSERT_TRUE(plugin.activate(48000.0, 1024));
            EXPECT_EQ(host.latencyChanges - notices, 1) << step.detection;
        }
        EXPECT_EQ(plugin.latency->get(p), step.latency) << step.detection;
        EXPECT_EQ(delivered(), step.latency) << step.detection;
    }
}

// A host that hands bad input: process before activate, null lists and
// buffers, events of unknown types, out of order, beyond the block, with
// unknown ids, values without a number, sizes too small. Nothing crashes,
// the output stays finite, and the values the host sees stay sane.
TEST(ClapPlugin, BadInputIsRefusedOrIgnored)
{
    ClapTestHost host;
    ClapInstance plugin(host, kClapStereo);
    ASSERT_TRUE(plugin);
    const Plugin* p = plugin.plugin();
    auto in = sine(2, kBlock), out = sine(2, kBlock);

    // Before activate: refused.
    EXPECT_EQ(plugin.process(in, out, 0, kBlock), kProcessError);
    EXPECT_FALSE(p->start_processing(p));
    EXPECT_EQ(p->process(p, nullptr), kProcessError);
    p->reset(p);
    p->stop_processing(p);
    p->deactivate(p);
    EXPECT_EQ(p->get_extension(p, nullptr), nullptr);
    EXPECT_EQ(p->get_extension(p, "clap.unknown"), nullptr);
    p->on_main_thread(p);

    ASSERT_TRUE(plugin.activate(44100.0, kBlock));
    EXPECT_EQ(p->process(p, nullptr), kProcessError);

    // No buffers, no lists.
    Process bare{};
    bare.frames_count = kBlock;
    EXPECT_EQ(p->process(p, &bare), kProcessContinue);
    AudioBuffer noChannels{nullptr, nullptr, 2, 0, 0};
    bare.audio_inputs = &noChannels;
    bare.audio_outputs = &noChannels;
    bare.audio_inputs_count = bare.audio_outputs_count = 1;
    EXPECT_EQ(p->process(p, &bare), kProcessContinue);
    float* nullChannels[2] = {nullptr, nullptr};
    AudioBuffer nulls{nullChannels, nullptr, 2, 0, 0};
    bare.audio_inputs = &nulls;
    bare.audio_outputs = &nulls;
    EXPECT_EQ(p->process(p, &bare), kProcessContinue);
    InputEvents broken{nullptr, nullptr, nullptr};
    bare.in_events = &broken;
    EXPECT_EQ(p->process(p, &bare), kProcessContinue);

    // Bad events.
    EventBuffer events;
    EventHeader unknown{sizeof(EventHeader), 3, kCoreEventSpaceId, 999, 0};
    events.add(unknown);
    EventHeader otherSpace{sizeof(EventParamValue), 3, 77, kEventParamValue, 0};
    events.add(otherSpace);
    EventHeader tooSmall{sizeof(EventHeader), 4, kCoreEventSpaceId, kEventParamValue, 0};
    events.add(tooSmall);
    EventHeader smallNote{sizeof(EventHeader), 4, kCoreEventSpaceId, kEventNoteOn, 0};
    events.add(smallNote);
    events.param(200, Id(ZindraParam::kGate), -20);
    events.param(10, Id(ZindraParam::kCorAmt), 50);     // out of order
    events.param(100000, Id(ZindraParam::kCalib), 445); // beyond the block
    events.param(5, kNoSuchId, 1.0);
    events.param(5, 0xffffffffu, 1.0);
    events.param(5, Id(ZindraParam::kSpeed), std::nan(""));
    events.param(5, Id(ZindraParam::kSpeed), -std::numeric_limits<double>::infinity());
    events.param(6, Id(ZindraParam::kCorAtk), std::nan(""), kEventParamMod);
    events.param(6, Id(ZindraParam::kCorAtk), 1e300, kEventParamMod);
    events.note(7, kEventNoteOn, 200, 1.0);
    events.note(7, kEventNoteOn, -1, 1.0);
    events.note(7, kEventNoteOn, 60, std::nan(""), 99);
    events.note(8, kEventNoteOff, -1, 0.0, -1);
    events.note(9, kEventNoteChoke, 60, -5.0);
    events.midi(10, 0x45, 1, 2); // no status byte
    events.midi(10, 0x90, 200, 255);
    events.midi(10, 0xF0, 0, 0);
    EventMidi otherPort{};
    otherPort.header = {sizeof otherPort, 11, kCoreEventSpaceId, kEventMidi, 0};
    otherPort.port_index = 3;
    otherPort.data[0] = 0x90;
    events.add(otherPort);
    EventMidiSysex sysex{};
    sysex.header = {sizeof sysex, 12, kCoreEventSpaceId, kEventMidiSysex, 0};
    events.add(sysex);
    EventTransport transport{};
    transport.header = {sizeof transport, 12, kCoreEventSpaceId, kEventTransport, 0};
    events.add(transport);
    for (int round = 0; round < 3; ++round)
    {
        EXPECT_EQ(plugin.process(in, out, 0, kBlock, &events), kProcessContinue);
        for (const auto& c : out)
            for (float x : c)
                ASSERT_TRUE(std::isfinite(x));
    }
    EXPECT_DOUBLE_EQ(plugin.value(Id(ZindraParam::kGate)), -20.0);
    EXPECT_DOUBLE_EQ(plugin.value(Id(ZindraParam::kCorAmt)), 50.0);
    EXPECT_DOUBLE_EQ(plugin.value(Id(ZindraParam::kCalib)), 445.0);
    EXPECT_DOUBLE_EQ(plugin.value(Id(ZindraParam::kSpeed)), 4.0);
    // A block of no frames, with events.
    EXPECT_EQ(plugin.process(in, out, 0, 0, &events), kProcessContinue);
    // Null plug-in records.
    EXPECT_FALSE(plugin.params->get_value(nullptr, 0, nullptr));
    EXPECT_EQ(plugin.params->count(nullptr), 0u);
    EXPECT_EQ(plugin.latency->get(nullptr), 0u);
    EXPECT_FALSE(plugin.state->save(nullptr, nullptr));
    Plugin foreign = *p;
    foreign.plugin_data = &foreign;
    EXPECT_EQ(foreign.process(&foreign, &bare), kProcessError);
}

} // namespace
} // namespace ZindraTest
