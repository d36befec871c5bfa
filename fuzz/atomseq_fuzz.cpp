// Arbitrary bytes as a block's MIDI atom sequence, read by the LV2 plug-in's
// atom-sequence reader into the core's MIDI queue and then run through a
// whole "Zindra Mono" instance. Layout of an input: 2 bytes of block length
// (little-endian, at most 4096 frames), then the sequence itself as a host
// would hand it (LV2_Atom header, body, events). URIDs are fixed so that the
// fuzzer can name them: 1 atom:Sequence, 2 atom:frameTime, 3 midi:MidiEvent,
// 4 atom:beatTime. The atom's size is honoured only as far as the input
// reaches (a host's buffer holds what the size says). Asserted besides the
// sanitizers: the reader keeps at most the queue's capacity, and every event
// it keeps is dispatched inside the block.

#include "lv2/AtomMidiReader.h"
#include "lv2/ZindraLv2Plugin.h"

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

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

struct Instance
{
    LV2_URID_Map map{nullptr, &mapUri};
    LV2_Feature feature{LV2_URID__map, &map};
    const LV2_Feature* features[2] = {&feature, nullptr};
    ZindraLv2Plugin* plugin = ZindraLv2Plugin::create(44100, features, 1);
    std::vector<float> in = std::vector<float>(kMaxFrames, 0.1f);
    std::vector<float> out = std::vector<float>(kMaxFrames);
    float controls[kNumControlInputs] = {};
    float enabled = 1;
    float latency = 0;
    Instance()
    {
        for (uint32_t i = 0; i < kNumControlInputs; ++i)
            controls[i] =
                float(i < uint32_t(ZindraParam::kNumParams) ? kZindraParams[i].mDefault : 0.0);
        // MIDI mode, so notes matter.
        controls[ZindraParam::kMidiMode] = 1;
        for (uint32_t i = 0; i < kNumControlInputs; ++i)
            plugin->connect(i, &controls[i]);
        plugin->connect(kEnabledPort, &enabled);
        plugin->connect(kLatencyPort, &latency);
        plugin->connect(kFirstAudioPort, in.data());
        plugin->connect(kFirstAudioPort + 1, out.data());
        plugin->activate();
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

    // The same sequence through the whole plug-in.
    instance.plugin->connect(kMidiPort, sequence);
    instance.plugin->run(frames);
    instance.plugin->connect(kMidiPort, nullptr);
    return 0;
}
