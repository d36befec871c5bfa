// A random CLAP host: the input is decoded into what a host may do to a
// Zindra CLAP plug-in, created in-process through clap_entry and its factory
// with a host record of our own. Every call goes through the plug-in record
// and its extensions (params, state, latency, ports).
//
// Input layout: one byte picks the plug-in (stereo or mono) and whether the
// host offers its extensions; then one byte per action followed by its
// arguments; bytes past the end read as 0.
//
// The host keeps the memory contract (every pointer it hands points to
// memory of the size it claims, every event lies inside its slot) and calls
// everything from one thread. Everything else is fair: calls in any order
// (process before activate, activate twice), any rates and block lengths,
// null lists and buffers, events of any type, size, space, time, id and
// value, texts of any bytes, state streams cut anywhere, mutated or read in
// pieces.
//
// Checked after each step besides memory safety: every output sample is
// finite, every value the host reads lies inside its parameter's range, the
// texts fit their buffers, a state saved and loaded unchanged gives the
// same values, a state refused changes none, and a state the host made up
// (either version) that loads leaves exactly its values and the defaults.

#include "clap/ClapAbi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

// Decodes the input into up to 200 host actions on one plug-in instance and aborts as soon as an
// answer breaks a rule. A Reader supplies every decision in turn, so the order and width of its
// reads are the input format: moving one read changes what existing inputs mean. FuzzHost stands
// behind the plug-in for its whole life, while Events and Stream live for one action and hand
// their bytes over through callbacks that find their object by the ctx pointer. Process, flush and
// state load are each followed by a range check of all parameter values.
extern "C" const Kovra::Clap::PluginEntry clap_entry;

namespace
{

using namespace Kovra::Clap;

// Refers to the input without copying it. Reads past the end give 0, so decoders need no length
// checks.
class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    bool done() const { return mAt >= mSize; }
    uint8_t byte() { return mAt < mSize ? mData[mAt++] : 0; }
    // Little-endian: bytes 1, 2, 0, 0 give 513. Always asks for four bytes; those beyond the end
    // count as 0.
    uint32_t u32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(byte()) << (8 * i);
        return v;
    }
    double number()
    {
        // Mostly plain values, sometimes any bit pattern.
        const uint8_t kind = byte();
        // Kinds 0 to 199 give a 16-bit integer over 1 to 256, so the magnitude stays within 32768.
        // On an exhausted input the kind is 0 and the result 0 / 1 = 0.
        if (kind < 200) return double(int16_t(u32() & 0xffff)) / double(1 + byte());
        // Kinds from 200 up take 64 raw bits, so NaN, infinities and denormals reach the plug-in
        // too.
        uint64_t bits = uint64_t(u32()) | uint64_t(u32()) << 32;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
};

// Events in fixed slots of 64 bytes: the size field may say anything up to
// the slot.
struct Events
{
    static constexpr size_t kSlot = 64;
    // Parameter ids are drawn below this (the plug-in's ids and a few past
    // them), or sometimes from all 32 bits.
    uint32_t ids;
    std::vector<unsigned char> bytes;
    uint32_t count = 0;
    explicit Events(uint32_t idRange) : ids(idRange) {}
    InputEvents list{this, [](const InputEvents* l) { return static_cast<Events*>(l->ctx)->count; },
                     [](const InputEvents* l, uint32_t i) -> const EventHeader*
                     {
                         auto* self = static_cast<Events*>(l->ctx);
                         if (i >= self->count) return nullptr;
                         return reinterpret_cast<const EventHeader*>(self->bytes.data() +
                                                                     kSlot * i);
                     }};

    void fill(Reader& in, uint32_t frames)
    {
        count = in.byte() % 24;
        bytes.assign(kSlot * count + 8, 0);
        for (uint32_t i = 0; i < count; ++i)
        {
            unsigned char* slot = bytes.data() + kSlot * i;
            const uint8_t shape = in.byte();
            const uint16_t type = uint16_t(shape % 14);
            uint32_t size = 0;
            switch (type)
            {
            case kEventNoteOn:
            case kEventNoteOff:
            case kEventNoteChoke:
            case kEventNoteEnd:
                size = sizeof(EventNote);
                break;
            case kEventParamValue:
            case kEventParamMod:
                size = sizeof(EventParamValue);
                break;
            case kEventMidi:
                size = sizeof(EventMidi);
                break;
            default:
                size = sizeof(EventHeader);
            }
            if (shape & 0x80) size = in.byte() % (kSlot + 1);
            EventHeader h{size, frames == 0 ? in.u32() : in.u32() % (frames + frames / 4 + 2),
                          uint16_t((shape & 0x40) ? in.byte() : 0), type, in.byte()};
            std::memcpy(slot, &h, sizeof h);
            if (type == kEventParamValue || type == kEventParamMod)
            {
                EventParamValue e{};
                e.header = h;
                e.param_id = (in.byte() & 0x80) ? in.u32() : in.byte() % ids;
                e.note_id = (in.byte() & 1) ? -1 : int32_t(in.u32());
                e.port_index = e.channel = -1;
                e.key = (in.byte() & 1) ? -1 : int16_t(in.byte());
                e.value = in.number();
                std::memcpy(slot, &e, sizeof e);
            }
            else if (type <= kEventNoteEnd)
            {
                EventNote e{};
                e.header = h;
                e.note_id = -1;
                e.port_index = int16_t(in.byte() % 3);
                e.channel = int16_t(int8_t(in.byte()));
                e.key = int16_t(int8_t(in.byte()) * 2);
                e.velocity = in.number();
                std::memcpy(slot, &e, sizeof e);
            }
            else if (type == kEventMidi)
            {
                EventMidi e{};
                e.header = h;
                e.port_index = uint16_t(in.byte() % 2);
                e.data[0] = in.byte();
                e.data[1] = in.byte();
                e.data[2] = in.byte();
                std::memcpy(slot, &e, sizeof e);
            }
        }
    }
};

// host_data and the extension pointers lead back into this object, so it must stay where it was
// built and outlive the plug-in.
struct FuzzHost
{
    Host host{};
    HostParams params{};
    HostLatency latency{};
    HostState state{};
    bool offer = true;

    FuzzHost()
    {
        host.clap_version = kVersion;
        host.host_data = this;
        host.name = host.vendor = host.url = host.version = "fuzz";
        host.get_extension = [](const Host* h, const char* id) -> const void*
        {
            auto* self = static_cast<FuzzHost*>(h->host_data);
            // With offer off every query gets null, and the plug-in has to work without any host
            // extension.
            if (!self->offer || id == nullptr) return nullptr;
            if (std::strcmp(id, kExtParams) == 0) return &self->params;
            if (std::strcmp(id, kExtLatency) == 0) return &self->latency;
            if (std::strcmp(id, kExtState) == 0) return &self->state;
            return nullptr;
        };
        // Requests and notifications are swallowed: the host never restarts, flushes or calls back
        // in answer to one.
        host.request_restart = host.request_process = host.request_callback = [](const Host*) {};
        params.rescan = [](const Host*, uint32_t) {};
        params.clear = [](const Host*, Id, uint32_t) {};
        params.request_flush = [](const Host*) {};
        latency.changed = [](const Host*) {};
        state.mark_dirty = [](const Host*) {};
    }
};

void fail()
{
    std::abort();
}

// Saving only appends to bytes; at and piece matter for reading alone. A copy of a saved stream
// therefore starts reading at 0.
struct Stream
{
    std::vector<unsigned char> bytes;
    size_t at = 0;
    size_t piece = 1 << 20;
};

void putLittleEndian(std::vector<unsigned char>& out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A state stream in the plug-in's layout ("ZNDC", version, count, then per
// entry the value (version 1) or the id and the value (version 2), little
// endian), with mostly a usual header and values a control keeps as they
// are (its ends, its default, whole numbers), sometimes anything. Where a
// plug-in id gets a value, `expected` takes it; `twice` tells whether the
// stream names a plug-in id more than once (a stream the plug-in refuses).
template <typename InfoOf>
std::vector<unsigned char> madeUpState(Reader& in, uint32_t ids, const InfoOf& infoOf,
                                       const std::vector<ParamInfo>& infos,
                                       std::vector<double>& expected, bool& twice)
{
    std::vector<bool> named(infos.size());
    const uint8_t shape = in.byte();
    const uint32_t version = (shape & 0x40) ? in.u32() : 1 + (shape & 1);
    uint32_t count = version == 1 ? 26 : in.byte() % (ids + 8);
    if (shape & 0x20) count = (shape & 0x10) ? in.u32() : count + in.byte() % 3 - 1;
    std::vector<unsigned char> out = {'Z', 'N', 'D', 'C'};
    if (shape & 0x08) out[in.byte() % 4] = in.byte();
    putLittleEndian(out, version, 4);
    putLittleEndian(out, count, 4);
    for (uint32_t i = 0; i < std::min<uint32_t>(count, ids + 8); ++i)
    {
        const uint8_t pick = in.byte();
        const uint32_t id = version != 2 ? i : (pick & 0x80) ? in.u32() : pick % ids;
        const ParamInfo* info = infoOf(id);
        double value = 0;
        switch (pick & 3)
        {
        case 0:
            value = info ? info->min_value : 0;
            break;
        case 1:
            value = info ? info->max_value : 1;
            break;
        case 2:
            value = info ? info->default_value : 0;
            break;
        default:
            value = in.number();
        }
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        if (version == 2) putLittleEndian(out, id, 4);
        putLittleEndian(out, bits, 8);
        if (info == nullptr) continue;
        const size_t at = size_t(info - infos.data());
        twice = twice || named[at];
        named[at] = true;
        expected[at] = value;
    }
    return out;
}

// The length is repeated as % 11 where a rate is picked. 7999 and 768001 lie just outside 8000 and
// 768000; 0 and -1 are no rates at all.
const double kRates[] = {8000, 22050, 44100, 48000, 96000, 192000, 768000, 7999, 768001, 0, -1};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in(data, size);
    const uint8_t setup = in.byte();
    FuzzHost host;
    host.offer = (setup & 2) == 0;
    const auto* factory =
        static_cast<const PluginFactory*>(clap_entry.get_factory(kPluginFactoryId));
    if (factory == nullptr) fail();
    const Plugin* plugin = factory->create_plugin(
        factory, &host.host, (setup & 1) ? "org.example.zindra-mono" : "org.example.zindra");
    if (plugin == nullptr || !plugin->init(plugin)) fail();
    const auto* params =
        static_cast<const PluginParams*>(plugin->get_extension(plugin, kExtParams));
    const auto* state = static_cast<const PluginState*>(plugin->get_extension(plugin, kExtState));
    const auto* latency =
        static_cast<const PluginLatency*>(plugin->get_extension(plugin, kExtLatency));
    const auto* ports =
        static_cast<const PluginAudioPorts*>(plugin->get_extension(plugin, kExtAudioPorts));
    if (params == nullptr || state == nullptr || latency == nullptr || ports == nullptr) fail();
    AudioPortInfo port{};
    if (!ports->get(plugin, 0, true, &port)) fail();
    const uint32_t channels = port.channel_count;
    const uint32_t count = params->count(plugin);
    const uint32_t ids = count + 4;
    std::vector<ParamInfo> infos(count);
    for (uint32_t i = 0; i < count; ++i)
        if (!params->get_info(plugin, i, &infos[i]) || infos[i].id >= ids) fail();
    auto infoOf = [&](uint64_t id) -> const ParamInfo*
    {
        for (const ParamInfo& info : infos)
            if (info.id == id) return &info;
        return nullptr;
    };

    auto checkValues = [&]
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            ParamInfo info{};
            double v = 0;
            if (!params->get_info(plugin, i, &info) || !params->get_value(plugin, info.id, &v))
                fail();
            if (!(v >= info.min_value && v <= info.max_value)) fail();
        }
    };
    OutputEvents out{nullptr, [](const OutputEvents*, const EventHeader* e)
                     { return e != nullptr && e->size >= sizeof(EventHeader); }};

    for (int steps = 0; !in.done() && steps < 200; ++steps)
    {
        switch (in.byte() % 10)
        {
        case 0:
        {
            const uint8_t pick = in.byte();
            const double rate = pick < 240 ? kRates[pick % 11] : in.number();
            plugin->activate(plugin, rate, 1, 1 + in.byte() * 16u);
            break;
        }
        case 1:
            plugin->deactivate(plugin);
            break;
        case 2:
            plugin->start_processing(plugin);
            break;
        case 3:
            plugin->stop_processing(plugin);
            break;
        case 4:
        {
            const uint32_t frames = uint32_t(in.byte()) * 8 + in.byte() % 8;
            const uint8_t shape = in.byte();
            std::vector<std::vector<float>> inputs(2, std::vector<float>(frames + 1));
            std::vector<std::vector<float>> outputs(2, std::vector<float>(frames + 1, 7.0f));
            for (auto& c : inputs)
                for (float& x : c)
                    x = float(in.number());
            float* inPtr[2] = {inputs[0].data(), inputs[1].data()};
            float* outPtr[2] = {outputs[0].data(), outputs[1].data()};
            if (shape & 1) inPtr[1] = nullptr;
            if (shape & 2) outPtr[0] = nullptr;
            AudioBuffer inBuffer{(shape & 4) ? nullptr : inPtr, nullptr,
                                 (shape & 8) ? 1u : channels, 0, 0};
            AudioBuffer outBuffer{(shape & 16) ? nullptr : outPtr, nullptr,
                                  (shape & 8) ? 1u : channels, 0, 0};
            Events events(ids);
            events.fill(in, frames);
            Process p{};
            p.frames_count = frames;
            p.audio_inputs = (shape & 32) ? nullptr : &inBuffer;
            p.audio_outputs = &outBuffer;
            p.audio_inputs_count = (shape & 32) ? 0 : 1;
            p.audio_outputs_count = 1;
            p.in_events = (shape & 64) ? nullptr : &events.list;
            p.out_events = (shape & 128) ? nullptr : &out;
            const ProcessStatus status = plugin->process(plugin, &p);
            if (status == kProcessContinue)
                for (int c = 0; c < 2; ++c)
                    for (uint32_t i = 0; i < frames; ++i)
                        if (!std::isfinite(outputs[size_t(c)][i])) fail();
            checkValues();
            break;
        }
        case 5:
        {
            Events events(ids);
            events.fill(in, 0);
            params->flush(plugin, (in.byte() & 1) ? nullptr : &events.list, &out);
            checkValues();
            break;
        }
        case 6:
        {
            Stream saved;
            OutputStream os{&saved, [](const OutputStream* s, const void* b, uint64_t n)
                            {
                                auto* st = static_cast<Stream*>(s->ctx);
                                st->bytes.insert(st->bytes.end(), static_cast<const char*>(b),
                                                 static_cast<const char*>(b) + n);
                                return int64_t(n);
                            }};
            if (!state->save(plugin, &os)) fail();
            std::vector<double> before(count);
            for (uint32_t i = 0; i < count; ++i)
                params->get_value(plugin, infos[i].id, &before[i]);
            const uint8_t how = in.byte();
            Stream load = saved;
            load.piece = 1 + in.byte() % 40;
            // A stream the host made up instead: version 1 (values by index)
            // or 2 (values by id), any count, ids and values. What it should
            // leave: every value it holds, the rest at its default.
            std::vector<double> expected(count);
            for (uint32_t i = 0; i < count; ++i)
                expected[i] = infos[i].default_value;
            bool twice = false;
            if (how & 0x80) load.bytes = madeUpState(in, ids, infoOf, infos, expected, twice);
            if (how & 1)
                for (int m = in.byte() % 4; m >= 0 && !load.bytes.empty(); --m)
                    load.bytes[in.u32() % load.bytes.size()] = in.byte();
            if (how & 2) load.bytes.resize(in.u32() % (load.bytes.size() + 1));
            InputStream is{
                &load, [](const InputStream* s, void* b, uint64_t n)
                {
                    auto* st = static_cast<Stream*>(s->ctx);
                    const size_t k = std::min({size_t(n), st->piece, st->bytes.size() - st->at});
                    if (k > 0) std::memcpy(b, st->bytes.data() + st->at, k);
                    st->at += k;
                    return int64_t(k);
                }};
            const bool loaded = state->load(plugin, &is);
            if ((how & 0x83) == 0 && !loaded) fail();
            if ((how & 0x83) == 0x80 && loaded && twice) fail();
            if ((how & 0x83) == 0x80 && loaded)
                for (uint32_t i = 0; i < count; ++i)
                {
                    double v = 0;
                    params->get_value(plugin, infos[i].id, &v);
                    if (std::memcmp(&v, &expected[i], sizeof v) != 0) fail();
                }
            if (!loaded || (how & 0x83) == 0)
                for (uint32_t i = 0; i < count; ++i)
                {
                    double v = 0;
                    params->get_value(plugin, infos[i].id, &v);
                    if (std::memcmp(&v, &before[i], sizeof v) != 0) fail();
                }
            checkValues();
            break;
        }
        case 7:
        {
            const Id id = in.byte() % ids;
            char text[64];
            const uint32_t capacity = in.byte() % 65;
            const double value = in.number();
            if (params->value_to_text(plugin, id, value, capacity ? text : nullptr, capacity) &&
                std::memchr(text, 0, capacity) == nullptr)
                fail();
            char typed[17] = {};
            for (char& c : typed)
                c = char(in.byte());
            typed[16] = 0;
            double read = 0;
            if (params->text_to_value(plugin, id, typed, &read) && !std::isfinite(read)) fail();
            break;
        }
        case 8:
            plugin->reset(plugin);
            break;
        case 9:
        {
            ParamInfo info{};
            params->get_info(plugin, in.u32() % 40, &info);
            latency->get(plugin);
            plugin->on_main_thread(plugin);
            break;
        }
        }
    }
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
    return 0;
}
