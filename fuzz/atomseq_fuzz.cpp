// Arbitrary bytes as a block's MIDI atom sequence, read by the LV2 plug-in's
// atom-sequence reader into the core's MIDI queue and then run through a
// whole "Zindra Mono" instance. Layout of an input: 2 bytes of block length
// (little-endian, at most 4096 frames), then the sequence itself as a host
// would hand it (LV2_Atom header, body, events). URIDs are fixed so that the
// fuzzer can name them: 1 atom:Sequence, 2 atom:frameTime, 3 midi:MidiEvent,
// 4 atom:beatTime. The atom's size is honoured only as far as the input
// reaches (a host's buffer holds what the size says). Bytes past the size
// the atom declares are the host's port writes before the block, 5 bytes
// each: a port byte (its low 7 bits, modulo the plug-in's port count plus
// two, pick the port; the top bit disconnects it) and a float, little-endian,
// that a control or the enabled port then holds. Every input starts from
// every port connected, each control at its default and MIDI mode on.
// Asserted besides the sanitizers: the reader keeps at most the queue's
// capacity, every event it keeps is dispatched inside the block, the
// latency port holds a whole, non-negative number, and the output is finite.

#include "lv2/AtomMidiReader.h"
#include "lv2/ZindraLv2Plugin.h"

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace Kovra;
using namespace Kovra::Lv2;

namespace
{

void require(bool condition)
{
    if (!condition) __builtin_trap();
}

LV2_URID mapUri(LV2_URID_Map_Handle, const char* uri)
{
    if (std::strcmp(uri, LV2_ATOM__Sequence) == 0) return 1;
    if (std::strcmp(uri, LV2_ATOM__frameTime) == 0) return 2;
    if (std::strcmp(uri, LV2_MIDI__MidiEvent) == 0) return 3;
    if (std::strcmp(uri, LV2_ATOM__beatTime) == 0) return 4;
    return 5;
}

constexpr uint32_t kMaxFrames = 4096;

constexpr int kChannels = 1;
constexpr uint32_t kPorts = portCount(kChannels);

struct Instance
{
    LV2_URID_Map map{nullptr, &mapUri};
    LV2_Feature feature{LV2_URID__map, &map};
    const LV2_Feature* features[2] = {&feature, nullptr};
    ZindraLv2Plugin* plugin = ZindraLv2Plugin::create(44100, features, kChannels);
    std::vector<float> in = std::vector<float>(kMaxFrames, 0.1f);
    std::vector<float> out = std::vector<float>(kMaxFrames);
    // What each control port and the enabled port hold, by port number.
    float ports[kPorts] = {};
    float latency = 0;
    bool latencyConnected = true;
    Instance()
    {
        connectAll();
        plugin->activate();
    }
    // Every port connected, the controls at their defaults (the table's
    // ports after the audio ones too), MIDI mode on so notes matter.
    void connectAll()
    {
        for (uint32_t port = 0; port < kPorts; ++port)
        {
            const int control = controlOfPort(port, kChannels);
            if (control < 0) continue;
            ports[port] = float(kZindraParams[size_t(control)].mDefault);
            plugin->connect(port, &ports[port]);
        }
        ports[ZindraParam::kMidiMode] = 1;
        ports[kEnabledPort] = 1;
        plugin->connect(kEnabledPort, &ports[kEnabledPort]);
        plugin->connect(kLatencyPort, &latency);
        latencyConnected = true;
        plugin->connect(kFirstAudioPort, in.data());
        plugin->connect(kFirstAudioPort + 1, out.data());
    }
    void write(uint8_t pick, const uint8_t* bits)
    {
        const uint32_t port = (pick & 0x7f) % (kPorts + 2);
        if (pick & 0x80)
        {
            plugin->connect(port, nullptr);
            if (port == kLatencyPort) latencyConnected = false;
            return;
        }
        if (port >= kPorts || (controlOfPort(port, kChannels) < 0 && port != kEnabledPort)) return;
        std::memcpy(&ports[port], bits, sizeof(float));
        plugin->connect(port, &ports[port]);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Instance instance;
    if (size < 2 + sizeof(LV2_Atom)) return 0;
    const uint32_t frames = (uint32_t(data[0]) | uint32_t(data[1]) << 8) % (kMaxFrames + 1);
    data += 2;
    size -= 2;

    // The sequence in 8-byte aligned memory, as hosts hand it, its size cut
    // to the bytes there are.
    std::vector<uint64_t> buffer(size / 8 + 2, 0);
    std::memcpy(buffer.data(), data, size);
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(buffer.data());
    const uint32_t available = uint32_t(size - sizeof(LV2_Atom));
    if (sequence->atom.size > available) sequence->atom.size = available;
    const uint8_t* writes = data + sizeof(LV2_Atom) + sequence->atom.size;
    const size_t writesSize = available - sequence->atom.size;

    AtomMidiUrids urids;
    urids.sequence = 1;
    urids.frameTime = 2;
    urids.midiEvent = 3;
    // A small queue of its own, so that the capacity is reached too.
    static CorrectionEngine* engine = []
    {
        auto* e = new CorrectionEngine;
        e->setSampleRate(8000);
        return e;
    }();
    MidiQueue queue;
    queue.setup(engine, 64);
    const int kept = readMidiSequence(sequence, urids, frames, queue);
    require(kept >= 0 && kept <= queue.capacity());
    require(queue.pending() == kept);
    for (uint32_t i = 0; i < frames; ++i)
        queue.dispatch();
    require(queue.pending() == 0);

    // The same sequence through the whole plug-in, after the port writes.
    instance.connectAll();
    for (size_t at = 0; at + 5 <= writesSize; at += 5)
        instance.write(writes[at], writes + at + 1);
    std::fill(instance.out.begin(), instance.out.end(), 0.0f);
    instance.latency = -1;
    instance.plugin->connect(kMidiPort, sequence);
    instance.plugin->run(frames);
    instance.plugin->connect(kMidiPort, nullptr);
    if (instance.latencyConnected)
        require(instance.latency >= 0 && instance.latency == std::floor(instance.latency));
    for (uint32_t i = 0; i < frames; ++i)
        require(std::isfinite(instance.out[i]));
    return 0;
}
